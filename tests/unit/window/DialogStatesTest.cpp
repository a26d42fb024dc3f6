// The window's messages against its states, with no device: what arrives outside the state it
// belongs to is dropped, two presses of Update start one run, a close just before a run never
// waits for it, and a close handled inside a box's message loop leaves the engine destroyed.
// Workers run on their own threads in virtual time; the test's thread is the window's.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "app/DialogControls.h"
#include "app/ORSAFirmwareUpdaterDialog.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/MessageQueue.h"
#include "platform/VirtualClock.h"
#include "platform/midi/DefaultDriver.h"
#include "tests/common/window/RecordingView.h"

namespace orsa {
namespace {

using testing::RecordingView;
using State = ORSAFirmwareUpdater_Dialog::State;

class DialogStates : public ::testing::Test {
 protected:
  // Real time a worker may take to post what the test waits for.
  static constexpr std::chrono::seconds kRealTimeLimit{20};
  static constexpr int kTakeSliceMillis = 20;
  // Real time in which a worker that should not exist would have posted its end.
  static constexpr int kQuietMillis = 300;

  void SetUp() override {
    platform::midi::SetDriver(platform::midi::CreateNullDriver());
    GetUpdateEngine();
    dialog.emplace(view, queue);
  }
  void TearDown() override {
    dialog.reset();
    DestroyUpdateEngine();
    platform::midi::SetDriver(nullptr);
  }

  void Dispatch(const platform::PostedMessage& m) {
    if (m.message == UM_UPDATE_RESULT) ++runsEnded;
    if (m.message == UM_CONNECT && holdSearch) return;
    const uint32_t message = m.message == UM_CONNECT && closeInsteadOfSearch ? UM_CLOSE : m.message;
    dialog->OnMessage(message, m.wparam, m.lparam);
  }
  void Command(int32_t id) { dialog->OnMessage(kWmCommand, static_cast<uintptr_t>(id), 0); }
  // Handles what is queued now.
  void DispatchQueued() {
    while (std::optional<platform::PostedMessage> m = queue.TryTake()) Dispatch(*m);
  }
  // Handles posted messages until `done` holds.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kRealTimeLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (std::optional<platform::PostedMessage> m = queue.TakeFor(kTakeSliceMillis)) Dispatch(*m);
    }
    return true;
  }

  // Handles what arrives during `millis` of real time.
  void DispatchFor(int millis) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (std::chrono::steady_clock::now() < end) {
      if (std::optional<platform::PostedMessage> m = queue.TakeFor(kTakeSliceMillis)) Dispatch(*m);
    }
  }

  // Connecting, with the device search still running.
  void ReachConnecting() {
    dialog->OnInitDialog();
    DispatchQueued();
    ASSERT_EQ(dialog->CurrentState(), State::kConnecting);
  }
  // Ready, as after a connection; the search has been stopped.
  void ReachReady() {
    ReachConnecting();
    GetUpdateEngine().cancelFlag = true;
    dialog->OnMessage(UM_READY, 0, 0);
    ASSERT_EQ(dialog->CurrentState(), State::kReady);
  }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  RecordingView view;
  platform::MessageQueue queue;
  std::optional<ORSAFirmwareUpdater_Dialog> dialog;
  int runsEnded = 0;
  // Keeps UM_CONNECT from the window: no device search starts.
  bool holdSearch = false;
  // Turns UM_CONNECT into UM_CLOSE, as the terminal front end does once it is ending.
  bool closeInsteadOfSearch = false;
};

TEST_F(DialogStates, MessagesOutsideTheirStatesAreDropped) {
  // Before the first state only the start is taken.
  for (uint32_t message : {UM_CONNECT, UM_READY, UM_UPDATE, UM_COMPLETED, UM_CLOSE, UM_UNSUPPORTED,
                           UM_CONNECT_RESULT, UM_UPDATE_RESULT}) {
    dialog->OnMessage(message, 1, 0);
    EXPECT_EQ(dialog->CurrentState(), State::kNoState) << message;
  }
  EXPECT_FALSE(dialog->Ended());
  EXPECT_TRUE(UpdateEngineExists());

  ReachReady();
  const auto statusTexts = view.statusHistory.size();
  for (uint32_t message : {UM_START, UM_CONNECT, UM_READY, UM_COMPLETED, UM_UNSUPPORTED,
                           UM_CONNECT_RESULT, UM_UPDATE_RESULT}) {
    for (uintptr_t ok : {0u, 1u}) dialog->OnMessage(message, ok, 0);
    EXPECT_EQ(dialog->CurrentState(), State::kReady) << message;
  }
  EXPECT_EQ(view.statusHistory.size(), statusTexts);
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_TRUE(queue.Empty());
  EXPECT_TRUE(view.Control(kIdUpdate).enabled);
}

TEST_F(DialogStates, TwoUpdatePressesHandledTogetherStartOneRun) {
  ReachReady();
  // The worker need not wait for its box: a second run, were one started, shows itself.
  GetUpdateEngine().notificationEvent.Set();
  Command(kIdUpdate);
  Command(kIdUpdate);
  for (int press = 0; press < 2; ++press) {
    const std::optional<platform::PostedMessage> m = queue.TryTake();
    ASSERT_TRUE(m && m->message == UM_UPDATE);
    Dispatch(*m);
    EXPECT_EQ(dialog->CurrentState(), State::kUpdating);
  }

  // Without a device the run fails; the search that would follow is held back.
  holdSearch = true;
  ASSERT_TRUE(RunUntil([&] { return runsEnded == 1; }));
  DispatchFor(kQuietMillis);
  EXPECT_EQ(runsEnded, 1);
  EXPECT_EQ(view.boxes.size(), 1u);

  holdSearch = false;
  dialog->OnMessage(UM_CONNECT, 0, 0);
  EXPECT_EQ(dialog->CurrentState(), State::kConnecting);
  Command(kIdCancel);
  DispatchQueued();
  EXPECT_TRUE(dialog->Ended());
  EXPECT_FALSE(UpdateEngineExists());
}

TEST_F(DialogStates, CloseRequestedJustBeforeTheRunIsRefusedLikeOneDuringIt) {
  ReachReady();
  Command(kIdUpdate);
  Command(kIdCancel);
  for (uint32_t posted : {UM_UPDATE, UM_CLOSE}) {
    const std::optional<platform::PostedMessage> m = queue.TryTake();
    ASSERT_TRUE(m && m->message == posted);
    Dispatch(*m);
  }
  ASSERT_FALSE(dialog->Ended());
  EXPECT_EQ(dialog->CurrentState(), State::kUpdating);
  EXPECT_EQ(view.closeEnabled, false);

  // The run ends (in an error, without a device); closing then works.
  ASSERT_TRUE(RunUntil([&] { return dialog->CurrentState() == State::kConnecting; }));
  EXPECT_EQ(runsEnded, 1);
  Command(kIdCancel);
  ASSERT_TRUE(RunUntil([&] { return dialog->Ended(); }));
  EXPECT_EQ(view.endResult, kIdCancel);
  EXPECT_FALSE(UpdateEngineExists());
}

TEST_F(DialogStates, OnceTheRunsEndIsHandledAFrontEndMayCloseInsteadOfSearching) {
  ReachReady();
  closeInsteadOfSearch = true;
  Command(kIdUpdate);
  ASSERT_TRUE(RunUntil([&] { return dialog->Ended(); }));
  EXPECT_EQ(runsEnded, 1);
  EXPECT_FALSE(UpdateEngineExists());
}

TEST_F(DialogStates, CloseHandledInsideAnErrorBoxLeavesTheEngineDestroyed) {
  view.PumpWhileBoxOpen(queue, [&](const platform::PostedMessage& m) { Dispatch(m); });
  ReachConnecting();
  // Escape, then a failed connection's error, both before the window's thread gets to them.
  Command(kIdCancel);
  dialog->OnMessage(UM_NOTIFY, kNotifyError, 1001);

  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_TRUE(dialog->Ended());
  EXPECT_EQ(view.endResult, kIdCancel);
  EXPECT_FALSE(UpdateEngineExists());
}

}  // namespace
}  // namespace orsa
