// Closing the window while its connection waits for the device: at every wait of a connection
// the close is answered at once and the window ends, and nothing that waits for the device runs on
// the window's thread.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/common/ForwardingMidiDriver.h"
#include "tests/integration/window/WindowFixture.h"

namespace orsa::testing {
namespace {

using devsim::Component;
using devsim::RequestKind;

// Virtual time the window's thread may spend on one message: the worker's next poll.
constexpr platform::Millis kFewMillis = 5;
// Real time a worker held by the test waits for the window before it goes on regardless.
constexpr std::chrono::seconds kHoldLimit{5};

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

enum class CloseBy { kCancelCommand, kCloseMessage };

struct WaitCase {
  const char* name;
  // No device at all: the search's 10-second retry.
  bool device;
  std::vector<devsim::SilenceFault> silences;
  // Virtual time of the close, inside the wait.
  platform::Millis closeAt;
};

const WaitCase kWaits[] = {
    {"Heartbeat", true, {{Component::Main, RequestKind::Heartbeat, devsim::kAlways}}, 2000},
    {"HeartbeatAfterRequest",
     true,
     {{Component::Main, RequestKind::Heartbeat, devsim::kAlways}},
     7000},
    {"SubVersion", true, {{Component::Sub, RequestKind::Version, devsim::kAlways}}, 2000},
    {"SubMode", true, {{Component::Sub, RequestKind::ModeConfirmation, devsim::kAlways}}, 3000},
    {"DspMode", true, {{Component::Dsp, RequestKind::ModeConfirmation, devsim::kAlways}}, 3000},
    {"MainMode", true, {{Component::Main, RequestKind::ModeConfirmation, devsim::kAlways}}, 3000},
    {"SearchRetry", false, {}, 3000},
};

class WindowCloseDuringWait : public WindowFixture,
                              public ::testing::WithParamInterface<std::tuple<WaitCase, CloseBy>> {
};

// The worker, inside its wait, asks for the close and then holds still until the window has begun
// to close, as a wait that takes real time would.
TEST_P(WindowCloseDuringWait, WindowEndsAtOnce) {
  const auto& [wait, closeBy] = GetParam();
  if (wait.device) {
    devsim::DeviceConfig config;
    config.faults.silences = wait.silences;
    PowerOn(config);
  }
  Start();
  std::atomic<bool>& cancelFlag = GetUpdateEngine().cancelFlag;
  clock.Post(wait.closeAt, [&, closeBy = closeBy] {
    if (closeBy == CloseBy::kCancelCommand) {
      queue.Post(kWmCommand, kIdCancel, 0);
    } else {
      queue.Post(UM_CLOSE, 0, 0);
    }
    WaitUntil([&] { return cancelFlag.load(); }, kHoldLimit);
  });
  std::optional<platform::PostedMessage> close =
      TakeUntil([](const platform::PostedMessage& m) { return m.message == UM_CLOSE; });
  ASSERT_TRUE(close);
  EXPECT_TRUE(view.boxes.empty());

  const platform::Millis before = clock.Now();
  Dispatch(*close);
  EXPECT_LE(clock.Now() - before, kFewMillis);
  EXPECT_TRUE(dialog->Ended());
  EXPECT_EQ(view.endResult, kIdCancel);
  EXPECT_EQ(Handled(UM_CONNECT_RESULT), 0);
}

INSTANTIATE_TEST_SUITE_P(Waits, WindowCloseDuringWait,
                         ::testing::Combine(::testing::ValuesIn(kWaits),
                                            ::testing::Values(CloseBy::kCancelCommand,
                                                              CloseBy::kCloseMessage)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == CloseBy::kCancelCommand ? "Cancel"
                                                                                      : "Close");
                         });

// Records on which thread each command message went to the device.
class SenderRecordingDriver final : public ForwardingMidiDriver {
 public:
  using ForwardingMidiDriver::ForwardingMidiDriver;

  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override {
    {
      std::lock_guard lock(mutex_);
      // F0 43 7D 10 58 32, address, command 00: a mode query.
      constexpr uint32_t kAddress = 6, kCommand = 7, kCommandLength = 11;
      if (header->bufferLength == kCommandLength && header->data[kCommand] == 0x00)
        modeQuerySenders_.push_back({header->data[kAddress], std::this_thread::get_id()});
    }
    return ForwardingMidiDriver::SendLong(port, header);
  }

  std::vector<std::pair<uint8_t, std::thread::id>> ModeQuerySenders() {
    std::lock_guard lock(mutex_);
    return modeQuerySenders_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<uint8_t, std::thread::id>> modeQuerySenders_;
};

class WindowThread : public WindowFixture {};

TEST_F(WindowThread, UpToDateCheckAsksTheDeviceFromAWorker) {
  auto driver = std::make_shared<SenderRecordingDriver>(bus.CreateDriver());
  platform::midi::SetDriver(driver);
  devsim::DeviceConfig config;
  config.versions = {110, 100, 110};
  PowerOn(config);
  Start();
  ASSERT_TRUE(RunUntilState(State::kReady));
  EXPECT_EQ(view.BoxTexts(), std::vector<std::wstring>{L"Your firmware is up to date."});

  const std::vector<std::pair<uint8_t, std::thread::id>> senders = driver->ModeQuerySenders();
  ASSERT_EQ(senders.size(), 3u);
  // Sub, DSP, Main, right after the version reads, as ever.
  EXPECT_EQ(senders[0].first, 0x72);
  EXPECT_EQ(senders[1].first, 0x71);
  EXPECT_EQ(senders[2].first, 0x70);
  for (const auto& [address, sender] : senders) EXPECT_NE(sender, std::this_thread::get_id());
}

// A driver whose port listing does not return until the test lets it, as a stalled MIDI system.
class StalledDriver final : public ForwardingMidiDriver {
 public:
  using ForwardingMidiDriver::ForwardingMidiDriver;

  uint32_t InputCount() override {
    inside_ = true;
    WaitUntil([&] { return released_.load(); }, kHoldLimit);
    inside_ = false;
    return ForwardingMidiDriver::InputCount();
  }

  std::atomic<bool> inside_{false};
  std::atomic<bool> released_{false};
};

TEST_F(WindowThread, CloseLeavesAWorkerStuckInTheMidiSystemBehind) {
  auto driver = std::make_shared<StalledDriver>(bus.CreateDriver());
  platform::midi::SetDriver(driver);
  Start();
  ASSERT_TRUE(RunUntilState(State::kConnecting));
  ASSERT_TRUE(WaitUntil([&] { return driver->inside_.load(); }, kHoldLimit));

  dialog->OnMessage(kWmCommand, kIdCancel, 0);
  ASSERT_TRUE(RunUntil([&] { return dialog->Ended(); }));
  EXPECT_TRUE(driver->inside_.load());
  EXPECT_TRUE(dialog->WorkerLeftRunning());
  EXPECT_TRUE(UpdateEngineExists());

  // The worker ends by itself and posts nothing; the dialog's end frees what it used.
  driver->released_ = true;
  dialog.reset();
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(UpdateEngineExists());
}

}  // namespace
}  // namespace orsa::testing
