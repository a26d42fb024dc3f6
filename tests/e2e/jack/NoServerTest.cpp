// Runs with JACK_DEFAULT_SERVER naming a server that does not exist.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/VirtualClock.h"
#include "platform/midi/SystemDriver.h"

namespace orsa::platform::midi {
namespace {

void NeverCalledIn(MidiInHandle, uint32_t, void*, uintptr_t, uintptr_t) {
  ADD_FAILURE();
}
void NeverCalledOut(MidiOutHandle, uint32_t, void*, uintptr_t, uintptr_t) {
  ADD_FAILURE();
}

void ExpectNoPorts(IMidiDriver& driver) {
  EXPECT_EQ(driver.InputCount(), 0u);
  EXPECT_EQ(driver.OutputCount(), 0u);
  std::wstring name = L"stale";
  EXPECT_NE(driver.InputName(0, name), kNoError);
  EXPECT_TRUE(name.empty());
  name = L"stale";
  EXPECT_NE(driver.OutputName(0, name), kNoError);
  EXPECT_TRUE(name.empty());

  MidiInHandle in = nullptr;
  EXPECT_NE(driver.OpenInput(&in, 0, &NeverCalledIn, nullptr), kNoError);
  EXPECT_EQ(in, nullptr);
  MidiOutHandle out = nullptr;
  EXPECT_NE(driver.OpenOutput(&out, 0, &NeverCalledOut, nullptr), kNoError);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(driver.CloseInput(in), kInvalidHandle);
  EXPECT_EQ(driver.CloseOutput(out), kInvalidHandle);
}

TEST(SystemMidiWithoutServer, JackListsNoPortsAndRefusesToOpen) {
  ExpectNoPorts(*CreateSystemMidiDriver(SystemMidiApi::kJack));
}

TEST(SystemMidiWithoutServer, AutoWithoutSequencerOrServerListsNoPorts) {
  if (std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "an ALSA sequencer is present";
  ExpectNoPorts(*CreateSystemMidiDriver(SystemMidiApi::kAuto));
  ExpectNoPorts(*CreateSystemMidiDriver(SystemMidiApi::kAlsa));
}

TEST(SystemMidiWithoutServer, SaysOnceWhyNoSystemServes) {
  struct Case {
    SystemMidiApi api;
    const char* says;
  };
  for (const Case& c : {Case{SystemMidiApi::kAuto, "no JACK server is running"},
                        Case{SystemMidiApi::kJack, "No JACK server is running"}}) {
    std::vector<std::string> notices;
    auto driver =
        CreateSystemMidiDriver(c.api, [&](const std::string& text) { notices.push_back(text); });
    for (int listing = 0; listing < 3; ++listing) EXPECT_EQ(driver->InputCount(), 0u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(c.says), std::string::npos) << notices[0];
  }
}

// A JACK server that takes its clients' connections and never answers, as one that has stalled;
// closing it lets every call waiting for it fail. It stands in for the server that
// JACK_DEFAULT_SERVER names while it lives.
class StalledServer {
 public:
  StalledServer() {
    const std::string name = "orsa-stalled-" + std::to_string(::getpid());
    // Where a JACK client looks for the server's request socket.
    path_ = "/dev/shm/jack_" + name + "_" + std::to_string(::getuid()) + "_0";
    previous_ = std::getenv("JACK_DEFAULT_SERVER");
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    listening_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    ::unlink(path_.c_str());
    ready_ = listening_ >= 0 &&
             ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(listening_, 8) == 0;
    if (ready_) accepting_ = std::thread([this] { Accept(); });
  }
  ~StalledServer() {
    Close();
    if (previous_.empty()) {
      ::unsetenv("JACK_DEFAULT_SERVER");
    } else {
      ::setenv("JACK_DEFAULT_SERVER", previous_.c_str(), 1);
    }
  }
  bool Ready() const { return ready_; }
  // Waits until a client has connected: its call is in the server's hands.
  bool WaitForClient() {
    for (int i = 0; i < 1000 && clients_.load() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return clients_.load() > 0;
  }
  void Close() {
    if (listening_ < 0) return;
    ::shutdown(listening_, SHUT_RDWR);
    if (accepting_.joinable()) accepting_.join();
    ::close(listening_);
    listening_ = -1;
    ::unlink(path_.c_str());
    std::lock_guard lock(mutex_);
    for (const int connection : connections_) ::close(connection);
    connections_.clear();
  }

 private:
  void Accept() {
    for (;;) {
      const int connection = ::accept(listening_, nullptr, nullptr);
      if (connection < 0) return;
      std::lock_guard lock(mutex_);
      connections_.push_back(connection);
      clients_.fetch_add(1);
    }
  }

  std::string path_;
  std::string previous_;
  int listening_ = -1;
  bool ready_ = false;
  std::atomic<int> clients_{0};
  std::mutex mutex_;
  std::vector<int> connections_;
  std::thread accepting_;
};

TEST(SystemMidiWithStalledServer, AListingStuckInTheServerIsSaidOnceAtTheLimit) {
  StalledServer server;
  ASSERT_TRUE(server.Ready());
  VirtualClock clock;
  std::mutex mutex;
  std::vector<std::string> notices;
  const auto said = [&] {
    std::lock_guard lock(mutex);
    return notices;
  };
  auto driver = CreateSystemMidiDriver(
      SystemMidiApi::kJack,
      [&](const std::string& text) {
        std::lock_guard lock(mutex);
        notices.push_back(text);
      },
      &clock);
  std::thread listing([&] { EXPECT_EQ(driver->InputCount(), 0u); });
  ASSERT_TRUE(server.WaitForClient());

  clock.Advance(kJackAnswerLimit - 1);
  EXPECT_TRUE(said().empty());
  clock.Advance(1);
  EXPECT_EQ(said(), std::vector<std::string>{"The JACK server does not answer."});
  clock.Advance(kJackAnswerLimit * 10);
  EXPECT_EQ(said().size(), 1u);

  // The server goes: the listing ends, as without a server.
  server.Close();
  listing.join();
  const std::vector<std::string> all = said();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1], "No JACK server is running.");
}

}  // namespace
}  // namespace orsa::platform::midi
