// idle_wait_bench: the processor time the updater spends while it waits for an answer that never
// comes, for run.sh.
//
//   idle_wait_bench virtual   a simulated device on the in-process bus, in real time
//   idle_wait_bench jack      the device on a JACK server (orsa-devsim, started by run.sh)
//
// Either device ignores Main's erase request. The program opens the device's ports as the
// updater does, asks for the erase and waits its full 30 s for the answer, then prints the
// process's processor time over that wait as a share of one core ("wait_share_percent").

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "devsim/SimulatedDevice.h"
#include "engine/UpdateEngine.h"
#include "platform/GenericException.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/SystemDriver.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace {

namespace pm = orsa::platform::midi;
using SteadyClock = std::chrono::steady_clock;

constexpr int32_t kMain = 0;

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A model '2' device on a bus of its own, answering in real time, silent to Main's erase.
class SilentEraseDevice {
 public:
  SilentEraseDevice() : device_(bus_, Config()) { device_.PowerOn(); }
  ~SilentEraseDevice() { device_.PowerOff(); }
  std::shared_ptr<pm::IMidiDriver> Driver() { return bus_.CreateDriver(); }

 private:
  static orsa::devsim::DeviceConfig Config() {
    orsa::devsim::DeviceConfig config;
    config.faults.silences.push_back(
        {orsa::devsim::Component::Main, orsa::devsim::RequestKind::Erase, orsa::devsim::kAlways});
    return config;
  }

  orsa::platform::RealTimeDispatcher dispatcher_;
  pm::VirtualBus bus_{dispatcher_};
  orsa::devsim::SimulatedDevice device_;
};

int Run(const std::string& transport) {
  std::optional<SilentEraseDevice> simulated;
  if (transport == "virtual") {
    simulated.emplace();
    pm::SetDriver(simulated->Driver());
  } else if (transport == "jack") {
    pm::SetDriver(pm::CreateSystemMidiDriver(pm::SystemMidiApi::kJack));
  } else {
    std::fprintf(stderr, "usage: idle_wait_bench virtual|jack\n");
    return 2;
  }
  orsa::CUpdateEngine& engine = orsa::GetUpdateEngine();
  if (!engine.FindAndOpenDevice()) {
    std::fprintf(stderr, "idle_wait_bench: no device found on %s\n", transport.c_str());
    return 1;
  }
  const double processorBefore = ProcessorSeconds();
  const SteadyClock::time_point start = SteadyClock::now();
  int32_t code = 0;
  try {
    int32_t result = 0;
    engine.protocol.RequestFirmwareDeletion(kMain, result);
  } catch (const orsa::CGenericException& e) {
    code = e.Code();
  }
  const double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
  const double processor = ProcessorSeconds() - processorBefore;
  orsa::DestroyUpdateEngine();
  pm::SetDriver(nullptr);
  if (code == 0) {
    std::fprintf(stderr, "idle_wait_bench: the device answered the erase\n");
    return 1;
  }
  std::printf("transport %s\nwait_seconds %.1f\nerror %d\nwait_share_percent %.3f\n",
              transport.c_str(), wall, code, processor / wall * 100.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return Run(argc == 2 ? argv[1] : "");
}
