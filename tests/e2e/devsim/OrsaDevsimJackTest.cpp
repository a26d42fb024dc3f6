// orsa-devsim as its own process on a JACK server (started by the CTest fixture), reached through
// the platform's JACK driver as the updater reaches a real device.

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/jack/JackDriver.h"
#include "tests/common/devsim/HostConnection.h"
#include "tests/common/process/ChildProcess.h"

namespace orsa::devsim {
namespace {

using testing::FindPort;
using testing::HostConnection;
using testing::PortNamesOf;
using Bytes = std::vector<uint8_t>;

constexpr const wchar_t* kName = L"ORSA70M/ORSA70MX";
constexpr int kTimeoutMs = 10'000;
constexpr int kReboots = 40;
const Bytes kHeartbeatRequest = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x01, 0x00, 0x00, 0xF7};
const Bytes kMainToUpdateMode = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x00, 0x00, 0x01, 0xF7};
const Bytes kMainMode = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x00, 0x00, 0x00, 0xF7};
const Bytes kDspVersion = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x71, 0x21, 0x00, 0x00, 0xF7};

// orsa-devsim as a child process; it prints a line or two, which wait in the pipe unread.
class DevsimProcess {
 public:
  explicit DevsimProcess(const std::vector<std::string>& arguments)
      : child_(ORSA_DEVSIM_PROGRAM, arguments) {}
  // The exit status after `signal`, or -1 if it did not end normally in time.
  int Stop(int signal) {
    child_.Signal(signal);
    const int status = child_.Wait(std::chrono::milliseconds(kTimeoutMs));
    return status > 128 ? -1 : status;
  }

 private:
  testing::ChildProcess child_;
};

bool WaitUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Counts the registrations of ports named like the device, as the server announces them; a port
// that is gone and back for a moment only is counted too.
class PortRegistrations {
 public:
  PortRegistrations() : client_(jack_client_open("devsim-test-watch", JackNoStartServer, nullptr)) {
    if (client_ == nullptr) return;
    jack_set_port_registration_callback(client_, &PortRegistrations::OnRegistration, this);
    jack_activate(client_);
  }
  ~PortRegistrations() {
    if (client_ != nullptr) jack_client_close(client_);
  }
  int Count() const { return count_.load(); }

 private:
  static void OnRegistration(jack_port_id_t id, int registered, void* self) {
    auto& watch = *static_cast<PortRegistrations*>(self);
    if (!registered) return;
    const jack_port_t* port = jack_port_by_id(watch.client_, id);
    const char* name = port != nullptr ? jack_port_short_name(port) : nullptr;
    if (name != nullptr && std::strcmp(name, kShortName) == 0) ++watch.count_;
  }

  static constexpr char kShortName[] = "ORSA70M/ORSA70MX";
  jack_client_t* const client_;
  std::atomic<int> count_{0};
};

bool DevicePresent(platform::midi::IMidiDriver& driver) {
  return FindPort(driver, true, kName) && FindPort(driver, false, kName);
}

size_t Count(const std::vector<std::wstring>& names) {
  return static_cast<size_t>(std::count(names.begin(), names.end(), std::wstring(kName)));
}

TEST(OrsaDevsimOnJack, ShowsTwoPortsOfEqualNameAndAnswersAHeartbeatRequest) {
  auto driver = platform::midi::CreateJackDriver();
  DevsimProcess devsim({"--api=jack", "--profile=instant", "--heartbeat-period=0"});
  ASSERT_TRUE(WaitUntil([&] { return DevicePresent(*driver); }));
  EXPECT_EQ(Count(PortNamesOf(*driver, true)), 1u);
  EXPECT_EQ(Count(PortNamesOf(*driver, false)), 1u);

  {
    HostConnection host(*driver, FindPort(*driver, true, kName).value(),
                        FindPort(*driver, false, kName).value());
    ASSERT_EQ(host.Send(kHeartbeatRequest), platform::midi::kNoError);
    ASSERT_TRUE(host.arrived.WaitFor(kTimeoutMs));
    EXPECT_EQ(host.Received()[0],
              (Bytes{0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x32, 0x00, 0xF7}));
  }
  EXPECT_EQ(devsim.Stop(SIGTERM), 0);
  EXPECT_FALSE(DevicePresent(*driver));
}

TEST(OrsaDevsimOnJack, MainRebootTakesThePortsAwayAndBringsThemBackInUpdateMode) {
  auto driver = platform::midi::CreateJackDriver();
  DevsimProcess devsim({"--api=jack", "--model=1", "--reboot-time=1000"});
  ASSERT_TRUE(WaitUntil([&] { return DevicePresent(*driver); }));
  {
    HostConnection host(*driver, FindPort(*driver, true, kName).value(),
                        FindPort(*driver, false, kName).value());
    ASSERT_EQ(host.Send(kMainToUpdateMode), platform::midi::kNoError);
    ASSERT_TRUE(WaitUntil([&] { return !DevicePresent(*driver); }));
  }
  ASSERT_TRUE(WaitUntil([&] { return DevicePresent(*driver); }));
  HostConnection host(*driver, FindPort(*driver, true, kName).value(),
                      FindPort(*driver, false, kName).value());
  ASSERT_EQ(host.Send(kMainMode), platform::midi::kNoError);
  ASSERT_TRUE(WaitUntil([&] {
    for (const Bytes& m : host.Received()) {
      if (m.size() == 11 && m[7] == 0x40) return true;
    }
    return false;
  }));
  for (const Bytes& m : host.Received()) {
    if (m.size() == 11 && m[7] == 0x40) {
      EXPECT_EQ(m[9], 1);
    }
  }
  EXPECT_EQ(devsim.Stop(SIGINT), 0);
}

TEST(OrsaDevsimOnJack, RebootsAgainAndAgainWithMessagesInFlightAndKeepsAnswering) {
  auto driver = platform::midi::CreateJackDriver();
  PortRegistrations registrations;
  // Instant reboots, and a heartbeat every millisecond: each reboot takes the ports away with
  // messages on their way.
  DevsimProcess devsim(
      {"--api=jack", "--model=1", "--profile=instant", "--heartbeat-period=1", "--reboot-time=0"});
  // Each publication registers the two ports once.
  const auto published = [&](int publications) {
    return registrations.Count() >= 2 * publications;
  };
  for (int reboot = 0; reboot < kReboots; ++reboot) {
    ASSERT_TRUE(WaitUntil([&] { return published(reboot + 1) && DevicePresent(*driver); }))
        << "reboot " << reboot;
    HostConnection host(*driver, FindPort(*driver, true, kName).value(),
                        FindPort(*driver, false, kName).value());
    host.Send(kDspVersion);
    host.Send(kMainToUpdateMode);
    ASSERT_TRUE(WaitUntil([&] { return published(reboot + 2); })) << "reboot " << reboot;
  }

  ASSERT_TRUE(WaitUntil([&] { return DevicePresent(*driver); }));
  HostConnection host(*driver, FindPort(*driver, true, kName).value(),
                      FindPort(*driver, false, kName).value());
  ASSERT_EQ(host.Send(kDspVersion), platform::midi::kNoError);
  EXPECT_TRUE(WaitUntil([&] {
    for (const Bytes& m : host.Received()) {
      if (m.size() == 11 && m[6] == 0x71 && m[7] == 0x61) return true;
    }
    return false;
  }));
  EXPECT_EQ(devsim.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace orsa::devsim
