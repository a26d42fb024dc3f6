// orsa-updater-cli's own code on stand-in MIDI systems, in place of the system's backend, chosen
// by --midi-api:
//   stalled        every call blocks for good, as in a MIDI server that has stopped answering;
//                  closing the clients for the exit still returns
//   stalled-close  the same, and closing the clients blocks for good too
//   device         the built-in simulated device (a model '2' at the fast pace)
//   device-gone    the same device, which does not come back once Main reboots into update mode
// Each says on standard error when a call blocks and when the program closes its clients for the
// exit, so that a test sees when to interrupt and that the clients were closed before the end.

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/BuiltInDevice.h"
#include "app/cli/SystemMidi.h"
#include "devsim/SimulatedDevice.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/midi/DefaultDriver.h"

namespace orsa::cli {
namespace {

namespace pm = platform::midi;

constexpr char kStalled[] = "stalled";
constexpr char kStalledClose[] = "stalled-close";
constexpr char kDevice[] = "device";
constexpr char kDeviceGone[] = "device-gone";
// Announcing itself as the built-in device does, so that it is found at once.
constexpr platform::Millis kHeartbeatPeriodMillis = 500;

// A simulated device on a bus of its own, answering in real time.
class RealTimeDevice {
 public:
  explicit RealTimeDevice(const devsim::DeviceConfig& config) : device_(bus_, config) {
    device_.PowerOn();
  }
  ~RealTimeDevice() { device_.PowerOff(); }
  std::shared_ptr<pm::IMidiDriver> Driver() { return bus_.CreateDriver(); }

 private:
  platform::RealTimeDispatcher dispatcher_;
  pm::VirtualBus bus_{dispatcher_};
  devsim::SimulatedDevice device_;
};

devsim::DeviceConfig DeviceThatDoesNotComeBack() {
  devsim::DeviceConfig config;
  config.profile = devsim::TimingProfile::Fast();
  config.heartbeatPeriod = kHeartbeatPeriodMillis;
  config.faults.neverReturnAfterReboot = 1;
  return config;
}

void Say(const char* text) {
  std::fprintf(stderr, "stand-in MIDI: %s\n", text);
  std::fflush(stderr);
}

[[noreturn]] void BlockForGood() {
  Say("a call blocks");
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

class StandInDriver final : public pm::IMidiDriver {
 public:
  explicit StandInDriver(const std::string& api) : stalled_(api != kDevice && api != kDeviceGone) {
    if (api == kDevice) {
      device_ = std::make_unique<BuiltInDevice>('2', devsim::TimingProfile::Fast());
      inner_ = device_->Driver();
    } else if (api == kDeviceGone) {
      goneDevice_ = std::make_unique<RealTimeDevice>(DeviceThatDoesNotComeBack());
      inner_ = goneDevice_->Driver();
    } else {
      stalledClose_ = api == kStalledClose;
      inner_ = pm::CreateNullDriver();
    }
  }

  uint32_t InputCount() override { return Enter().InputCount(); }
  pm::MidiResult InputName(uint32_t id, std::wstring& name) override {
    return Enter().InputName(id, name);
  }
  uint32_t OutputCount() override { return Enter().OutputCount(); }
  pm::MidiResult OutputName(uint32_t id, std::wstring& name) override {
    return Enter().OutputName(id, name);
  }
  pm::MidiResult OpenInput(pm::MidiInHandle* port, uint32_t id, pm::MidiInProc callback,
                           void* instance) override {
    return Enter().OpenInput(port, id, callback, instance);
  }
  pm::MidiResult PrepareInputHeader(pm::MidiInHandle port, pm::MidiHeader* header) override {
    return Enter().PrepareInputHeader(port, header);
  }
  pm::MidiResult UnprepareInputHeader(pm::MidiInHandle port, pm::MidiHeader* header) override {
    return Enter().UnprepareInputHeader(port, header);
  }
  pm::MidiResult AddInputBuffer(pm::MidiInHandle port, pm::MidiHeader* header) override {
    return Enter().AddInputBuffer(port, header);
  }
  pm::MidiResult StartInput(pm::MidiInHandle port) override { return Enter().StartInput(port); }
  pm::MidiResult StopInput(pm::MidiInHandle port) override { return Enter().StopInput(port); }
  pm::MidiResult ResetInput(pm::MidiInHandle port) override { return Enter().ResetInput(port); }
  pm::MidiResult CloseInput(pm::MidiInHandle port) override { return Enter().CloseInput(port); }
  pm::MidiResult OpenOutput(pm::MidiOutHandle* port, uint32_t id, pm::MidiOutProc callback,
                            void* instance) override {
    return Enter().OpenOutput(port, id, callback, instance);
  }
  pm::MidiResult PrepareOutputHeader(pm::MidiOutHandle port, pm::MidiHeader* header) override {
    return Enter().PrepareOutputHeader(port, header);
  }
  pm::MidiResult UnprepareOutputHeader(pm::MidiOutHandle port, pm::MidiHeader* header) override {
    return Enter().UnprepareOutputHeader(port, header);
  }
  pm::MidiResult SendLong(pm::MidiOutHandle port, pm::MidiHeader* header) override {
    return Enter().SendLong(port, header);
  }
  pm::MidiResult ResetOutput(pm::MidiOutHandle port) override { return Enter().ResetOutput(port); }
  pm::MidiResult CloseOutput(pm::MidiOutHandle port) override { return Enter().CloseOutput(port); }

  void CloseForExit() override {
    Say("closed for the exit");
    if (stalledClose_) BlockForGood();
    inner_->CloseForExit();
  }

 private:
  pm::IMidiDriver& Enter() {
    if (stalled_) BlockForGood();
    return *inner_;
  }

  const bool stalled_;
  bool stalledClose_ = false;
  // Declared first, destroyed last: the device outlives the bus's driver.
  std::unique_ptr<BuiltInDevice> device_;
  std::unique_ptr<RealTimeDevice> goneDevice_;
  std::shared_ptr<pm::IMidiDriver> inner_;
};

}  // namespace

std::vector<std::string> SystemMidiApis() {
  return {kStalled, kStalledClose, kDevice, kDeviceGone};
}

std::shared_ptr<pm::IMidiDriver> CreateSystemMidiDriver(const std::string& api, pm::SystemNotice) {
  return std::make_shared<StandInDriver>(api);
}

}  // namespace orsa::cli
