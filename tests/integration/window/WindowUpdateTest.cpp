// "Update" pressed: the window while the run goes on, its timer labels, completion and failure.

#include "app/StatusTexts.h"
#include "tests/integration/window/WindowFixture.h"

namespace orsa::testing {
namespace {

using devsim::Component;
using devsim::RequestKind;

class WindowUpdate : public WindowFixture {
 protected:
  void StartUpdate() {
    ASSERT_TRUE(RunUntilState(State::kReady));
    dialog->OnMessage(kWmCommand, kIdUpdate, 0);
    ASSERT_TRUE(RunUntilState(State::kUpdating));
  }
};

TEST_F(WindowUpdate, RunsToCompletedWithTheNewVersionsShown) {
  PowerOn();
  Start();
  StartUpdate();
  EXPECT_EQ(view.closeEnabled, false);
  EXPECT_FALSE(view.Control(kIdUpdate).enabled);
  EXPECT_TRUE(view.Control(kIdProgress).enabled);
  EXPECT_EQ(view.timers, (std::map<uint32_t, int32_t>{{1, 1000}}));
  for (int32_t id : kTimeLabelIds) {
    EXPECT_TRUE(view.Shown(id)) << id;
    EXPECT_EQ(view.Text(id), L"") << id;
  }

  // Neither Escape nor Close nor a second Update does anything while updating.
  dialog->OnMessage(kWmCommand, kIdCancel, 0);
  dialog->OnMessage(kWmCommand, kIdUpdate, 0);

  struct AtTheBox {
    std::wstring status;
    bool labelsShown = false;
    std::optional<bool> closeEnabled;
    size_t timers = 0;
  } atBox;
  view.whileBoxOpen = [&](const DialogBox&) {
    atBox = {view.Text(kIdStatus), view.Shown(kIdElapsed), view.closeEnabled, view.timers.size()};
  };
  ASSERT_TRUE(RunUntilState(State::kCompleted));
  EXPECT_EQ(Handled(UM_CLOSE), 0);
  EXPECT_EQ(Handled(UM_UPDATE), 1);

  EXPECT_EQ(view.BoxTexts(), std::vector<std::wstring>{L"Update is successfully completed."});
  EXPECT_EQ(atBox.status, L"Update is completed.");
  EXPECT_TRUE(atBox.labelsShown);
  EXPECT_EQ(atBox.closeEnabled, false);
  EXPECT_EQ(atBox.timers, 0u);

  EXPECT_EQ(view.Text(kIdPercent), L"100%");
  EXPECT_EQ(view.Text(kIdRemaining), L"Remaining: 0:00");
  for (int32_t id : kTimeLabelIds) EXPECT_FALSE(view.Shown(id)) << id;
  EXPECT_EQ(view.closeEnabled, true);
  EXPECT_EQ(view.progress, 0);
  EXPECT_FALSE(view.Control(kIdProgress).enabled);
  EXPECT_FALSE(view.Control(kIdUpdate).enabled);
  EXPECT_EQ(view.Text(kIdMainLine), L"Main :  v1.10  ->  v1.10");
  EXPECT_EQ(view.Text(kIdDspLine), L"DSP  :  v1.00  ->  v1.00");
  EXPECT_EQ(view.Text(kIdSubLine), L"Sub  :  v1.10  ->  v1.10");
  for (int32_t id : kVersionLineIds) {
    EXPECT_TRUE(view.Shown(id)) << id;
    EXPECT_FALSE(view.Control(id).bold) << id;
  }
  for (int32_t id : kIndicatorIds) EXPECT_FALSE(view.Shown(id)) << id;

  dialog->OnMessage(kWmCommand, kIdCancel, 0);
  ASSERT_TRUE(RunUntil([&] { return dialog->Ended(); }));
}

TEST_F(WindowUpdate, TimeLabelsChangeOnlyOnTheTimer) {
  PowerOn();
  Start();
  StartUpdate();
  ASSERT_TRUE(RunUntil([&] {
    return LastNotified(kNotifyOverallPercent).value_or(0) > 0 &&
           LastNotified(kNotifyRemainingTime).has_value();
  }));
  for (int32_t id : kTimeLabelIds) EXPECT_EQ(view.Control(id).textChanges, 1) << id;

  dialog->OnMessage(kWmTimer, ORSAFirmwareUpdater_Dialog::kTimerId, 0);
  EXPECT_EQ(view.Text(kIdPercent), PercentText(*LastNotified(kNotifyOverallPercent)));
  EXPECT_EQ(view.Text(kIdRemaining), *RemainingText(*LastNotified(kNotifyRemainingTime)));
  EXPECT_EQ(view.Text(kIdElapsed).rfind(L"Elapsed: ", 0), 0u) << view.Text(kIdElapsed);

  // After the run the timer no longer touches them.
  ASSERT_TRUE(RunUntilState(State::kCompleted));
  const auto afterCompletion = view.controls;
  dialog->OnMessage(kWmTimer, ORSAFirmwareUpdater_Dialog::kTimerId, 0);
  for (int32_t id : kTimeLabelIds)
    EXPECT_EQ(view.Control(id).textChanges, afterCompletion.at(id).textChanges) << id;
}

TEST_F(WindowUpdate, FailedRunShowsItsErrorThenConnectsAgainAndCanBeCompleted) {
  devsim::DeviceConfig config;
  config.faults.results.push_back({Component::Main, RequestKind::Erase, 1, std::nullopt, 1});
  PowerOn(config);
  Start();
  StartUpdate();
  State stateDuringBox = State::kNoState;
  view.whileBoxOpen = [&](const DialogBox&) {
    stateDuringBox = dialog->CurrentState();
    dialog->OnMessage(kWmCommand, kIdCancel, 0);  // ignored: the run is not over yet
  };
  ASSERT_TRUE(RunUntilState(State::kConnecting));
  view.whileBoxOpen = nullptr;

  EXPECT_EQ(view.BoxTexts(), std::vector<std::wstring>{L"Firmware Deletion Error. (1010)"});
  EXPECT_EQ(stateDuringBox, State::kUpdating);
  EXPECT_EQ(view.Text(kIdStatus), L"Connecting...");
  for (int32_t id : kVersionLineIds) EXPECT_FALSE(view.Shown(id)) << id;
  for (int32_t id : kIndicatorIds) EXPECT_FALSE(view.Shown(id)) << id;
  for (int32_t id : kTimeLabelIds) EXPECT_FALSE(view.Shown(id)) << id;
  EXPECT_FALSE(view.Control(kIdUpdate).enabled);
  EXPECT_EQ(view.closeEnabled, true);
  EXPECT_EQ(view.progress, 0);

  // The device was left in update mode; a second run completes it.
  StartUpdate();
  ASSERT_TRUE(RunUntilState(State::kCompleted));
  EXPECT_EQ(Handled(UM_CLOSE), 0);
  EXPECT_EQ(view.Text(kIdMainLine), L"Main :  v1.10  ->  v1.10");
}

}  // namespace
}  // namespace orsa::testing

namespace orsa::testing {
namespace {

// A device that never comes back from the restart into update mode (unplugged during it): once
// it has stayed away far longer than a restart takes, a close asks whether to stop waiting.
class WindowDeviceNotBack : public WindowUpdate {
 protected:
  static constexpr platform::Millis kLongAway = 121000;

  void StartUpdateOfVanishingDevice() {
    devsim::DeviceConfig config;
    config.faults.neverReturnAfterReboot = 1;
    PowerOn(config);
    Start();
    StartUpdate();
    CUpdateEngine& engine = GetUpdateEngine();
    ASSERT_TRUE(RunUntil([&] {
      return engine.deviceAway.load() && clock.Now() - engine.deviceAwaySince.load() >= kLongAway;
    }));
  }
};

TEST_F(WindowDeviceNotBack, CloseAsksOnceAndEndsTheWindowOnYes) {
  StartUpdateOfVanishingDevice();
  dialog->OnMessage(kWmTimer, ORSAFirmwareUpdater_Dialog::kTimerId, 0);
  EXPECT_EQ(view.closeEnabled, true);

  view.answer = true;
  // A second close while the box is open asks nothing more.
  int closesInBox = 0;
  view.whileBoxOpen = [&](const DialogBox&) {
    if (closesInBox++ == 0) dialog->OnMessage(kWmCommand, kIdCancel, 0);
  };
  dialog->OnMessage(kWmCommand, kIdCancel, 0);
  ASSERT_TRUE(RunUntil([&] { return dialog->Ended(); }));
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].icon, BoxIcon::kQuestion);
  EXPECT_EQ(view.boxes[0].text,
            L"The device did not come back from its restart in time. It may be left in update "
            L"mode; running the updater again completes the update.\n\nStop waiting for the "
            L"device?");
  EXPECT_EQ(Handled(UM_CONNECT), 1);
  EXPECT_EQ(view.endResult, kIdCancel);
}

TEST_F(WindowDeviceNotBack, NoKeepsWaiting) {
  StartUpdateOfVanishingDevice();
  view.answer = false;
  dialog->OnMessage(kWmCommand, kIdCancel, 0);
  EXPECT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(dialog->CurrentState(), State::kUpdating);
  EXPECT_FALSE(GetUpdateEngine().cancelFlag.load());

  view.answer = true;
  dialog->OnMessage(kWmCommand, kIdCancel, 0);
  EXPECT_TRUE(RunUntil([&] { return dialog->Ended(); }));
}

}  // namespace
}  // namespace orsa::testing
