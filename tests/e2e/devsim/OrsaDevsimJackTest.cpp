// orsa-devsim as its own process on a JACK server (started by the CTest fixture), reached through
// the platform's RtMidi driver as the updater reaches a real device.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/jack/JackDriver.h"
#include "tests/unit/devsim/HostConnection.h"

extern char** environ;

namespace orsa::devsim {
namespace {

using testing::FindPort;
using testing::HostConnection;
using testing::PortNamesOf;
using Bytes = std::vector<uint8_t>;

constexpr const wchar_t* kName = L"ORSA70M/ORSA70MX";
constexpr int kTimeoutMs = 10'000;
const Bytes kHeartbeatRequest = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x01, 0x00, 0x00, 0xF7};
const Bytes kMainToUpdateMode = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x00, 0x00, 0x01, 0xF7};
const Bytes kMainMode = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x00, 0x00, 0x00, 0xF7};

class DevsimProcess {
 public:
  explicit DevsimProcess(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ORSA_DEVSIM_PROGRAM);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  }
  ~DevsimProcess() {
    if (pid_ > 0) Stop(SIGKILL);
  }
  // The exit status after `signal`, or -1 if it did not end normally.
  int Stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
};

bool WaitUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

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
    HostConnection host(*driver, *FindPort(*driver, true, kName), *FindPort(*driver, false, kName));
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
    HostConnection host(*driver, *FindPort(*driver, true, kName), *FindPort(*driver, false, kName));
    ASSERT_EQ(host.Send(kMainToUpdateMode), platform::midi::kNoError);
    ASSERT_TRUE(WaitUntil([&] { return !DevicePresent(*driver); }));
  }
  ASSERT_TRUE(WaitUntil([&] { return DevicePresent(*driver); }));
  HostConnection host(*driver, *FindPort(*driver, true, kName), *FindPort(*driver, false, kName));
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

}  // namespace
}  // namespace orsa::devsim
