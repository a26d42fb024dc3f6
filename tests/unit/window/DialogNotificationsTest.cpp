// The window's handlers that need no device: its set-up, the notification and phase tables, the
// commands outside their states and the timer outside an update.

#include <gtest/gtest.h>

#include "app/DialogControls.h"
#include "app/ORSAFirmwareUpdaterDialog.h"
#include "app/StatusTexts.h"
#include "engine/FirmwareImageTable.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/MessageQueue.h"
#include "platform/midi/DefaultDriver.h"
#include "tests/common/window/RecordingView.h"

namespace orsa {
namespace {

using testing::RecordingView;

// The handlers are called directly on the test's thread, against a view that records what it is
// told. The null driver keeps real MIDI ports out, and messages the dialog posts stay in the queue
// until a test takes them.
class DialogWithoutDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::midi::SetDriver(platform::midi::CreateNullDriver());
    GetUpdateEngine();
  }
  void TearDown() override {
    // The engine is destroyed before the driver is taken away, the reverse of the set-up.
    DestroyUpdateEngine();
    platform::midi::SetDriver(nullptr);
  }

  // This bypasses the queue, so the effect of a notification is complete when the call returns.
  void Notify(uint32_t kind, int32_t value) { dialog.OnMessage(UM_NOTIFY, kind, value); }
  // Taking the messages empties the queue, so a second call returns only what was posted since.
  std::vector<uint32_t> Posted() {
    std::vector<uint32_t> messages;
    while (auto m = queue.TryTake()) messages.push_back(m->message);
    return messages;
  }

  RecordingView view;
  platform::MessageQueue queue;
  ORSAFirmwareUpdater_Dialog dialog{view, queue};
};

TEST_F(DialogWithoutDevice, InitDialogSetsTheTextsHidesTheRestAndPostsStart) {
  dialog.OnInitDialog();
  EXPECT_EQ(view.caption, L"ORSA Kestrel Updater");
  EXPECT_EQ(view.Text(kIdVersionCaption), L"Version");
  EXPECT_EQ(view.Text(kIdUpdate), L"Update");
  EXPECT_FALSE(view.Control(kIdUpdate).enabled);
  EXPECT_TRUE(view.Control(kIdStatus).bold);
  for (int32_t id : {kIdCancel, kIdMainLine, kIdDspLine, kIdSubLine, kIdMainIndicator,
                     kIdDspIndicator, kIdSubIndicator, kIdElapsed, kIdPercent, kIdRemaining})
    EXPECT_FALSE(view.Shown(id)) << id;
  // The start is only posted here, never dispatched, so the test sees the window as set-up alone
  // leaves it.
  EXPECT_EQ(Posted(), std::vector<uint32_t>{UM_START});
}

TEST_F(DialogWithoutDevice, CurrentComponentMarksOnlyItsLine) {
  // Component 0 is marked first so that the second notification has a mark to take away; starting
  // with 1 would not show that the old line is cleared.
  Notify(kNotifyCurrentComponent, 0);
  Notify(kNotifyCurrentComponent, 1);
  EXPECT_EQ(dialog.CurrentComponent(), 1);
  EXPECT_TRUE(view.Control(kIdDspLine).bold);
  EXPECT_TRUE(view.Shown(kIdDspIndicator));
  for (int32_t id : {kIdMainLine, kIdSubLine}) EXPECT_FALSE(view.Control(id).bold) << id;
  for (int32_t id : {kIdMainIndicator, kIdSubIndicator}) EXPECT_FALSE(view.Shown(id)) << id;

  // A kind the window has no line for changes only the member.
  const auto before = view.controls;
  // Lines exist for 0, 1 and 2, so 3 is the first value without one. The mark stays on the line of
  // component 1 although the current component is now 3.
  Notify(kNotifyCurrentComponent, 3);
  EXPECT_EQ(dialog.CurrentComponent(), 3);
  EXPECT_EQ(view.controls.size(), before.size());
  EXPECT_TRUE(view.Control(kIdDspLine).bold);
  EXPECT_TRUE(view.Shown(kIdDspIndicator));
}

TEST_F(DialogWithoutDevice, InstalledVersionRewritesTheCurrentComponentsLine) {
  DestroyFirmwareImageTable();
  Notify(kNotifyInstalledVersion, 110);  // no current component yet
  EXPECT_EQ(view.Control(kIdMainLine).textChanges, 0);
  Notify(kNotifyCurrentComponent, 2);
  // The notification carries no component of its own; it applies to the one named last. With 2
  // current, 110 goes to the Sub line as v1.10.
  Notify(kNotifyInstalledVersion, 110);
  EXPECT_EQ(view.Text(kIdSubLine), L"Sub  :  v1.10  ->  v?.??");
  EXPECT_EQ(view.Control(kIdMainLine).textChanges, 0);
}

TEST_F(DialogWithoutDevice, PhasesSetTheStatusAndPhaseFourClearsTheMarks) {
  struct Case {
    int32_t phase;
    const wchar_t* status;
  };
  for (const Case& c :
       {Case{0, L"Rebooting..."}, Case{1, L"Erasing..."}, Case{2, L"Writing..."},
        Case{3, L"Confirming..."}, Case{4, L"Rebooting..."}, Case{5, L"Confirming..."}}) {
    // Phases 0 and 4 share a text, as do 3 and 5. Overwriting the status before each one proves
    // that the phase itself wrote it.
    view.controls[kIdStatus].text = L"before";
    Notify(kNotifyPhase, c.phase);
    EXPECT_EQ(view.Text(kIdStatus), c.status) << c.phase;
  }

  Notify(kNotifyCurrentComponent, 0);
  // Progress and marks are given values first, so that phase 4 has something to clear: 57 goes
  // back to 0.
  Notify(kNotifyComponentProgress, 57);
  EXPECT_EQ(view.progress, 57);
  Notify(kNotifyPhase, 4);
  EXPECT_EQ(view.progress, 0);
  for (int32_t id : kIndicatorIds) EXPECT_FALSE(view.Shown(id)) << id;
  for (int32_t id : kVersionLineIds) EXPECT_FALSE(view.Control(id).bold) << id;

  Notify(kNotifyCurrentComponent, 1);
  Notify(kNotifyComponentProgress, 30);
  const auto before = view.statusHistory.size();
  // Only 0 to 5 are phases. Values on either side leave the status, the progress of 30 and the
  // indicator as they were.
  for (int32_t phase : {6, 7, -1, 1000}) Notify(kNotifyPhase, phase);
  EXPECT_EQ(view.statusHistory.size(), before);
  EXPECT_EQ(view.progress, 30);
  EXPECT_TRUE(view.Shown(kIdDspIndicator));
}

// The worker waits on this event while its box is open. The handler must set it only after the box
// has closed, or the worker would go on before the user has answered.
TEST_F(DialogWithoutDevice, ErrorAndInformationShowABoxThenReleaseTheWorker) {
  platform::ManualResetEvent& event = GetUpdateEngine().notificationEvent;
  // Starting from true makes the check below fail if the box never opened.
  bool setWhileOpen = true;
  view.whileBoxOpen = [&](const DialogBox&) { setWhileOpen = event.IsSet(); };

  Notify(kNotifyError, 1011);
  EXPECT_FALSE(setWhileOpen);
  EXPECT_TRUE(event.IsSet());
  // The event stays set until it is reset by hand; without this, the second check would pass on
  // the error's signal.
  event.Reset();
  Notify(kNotifyInformation, 2000);
  // A code without a text of its own still gets a box, with a general text and the number in
  // brackets.
  Notify(kNotifyInformation, 7);
  EXPECT_TRUE(event.IsSet());

  ASSERT_EQ(view.boxes.size(), 3u);
  EXPECT_EQ(view.boxes[0].text, L"Firmware Writing Error. (1011)");
  EXPECT_EQ(view.boxes[0].icon, BoxIcon::kError);
  EXPECT_EQ(view.boxes[0].code, 1011);
  EXPECT_EQ(view.boxes[1].text, L"Checksum Unmatched. (2000)");
  EXPECT_EQ(view.boxes[1].icon, BoxIcon::kInformation);
  EXPECT_EQ(view.boxes[2].text, L"Unexpected Infomation. (7)");
}

TEST_F(DialogWithoutDevice, OtherKindsAndTheTimerOutsideAnUpdateChangeNothing) {
  // Percent and remaining time are only stored on arrival; the labels change when they are
  // refreshed. Outside an update the timer does not refresh them, so no control is touched.
  Notify(kNotifyOverallPercent, 40);
  Notify(kNotifyRemainingTime, 5000);
  Notify(8, 1);
  dialog.OnMessage(kWmTimer, ORSAFirmwareUpdater_Dialog::kTimerId, 0);
  EXPECT_TRUE(view.controls.empty());
  EXPECT_TRUE(view.boxes.empty());
}

TEST_F(DialogWithoutDevice, CommandsBeforeTheFirstStateDoNothing) {
  // Set-up has not run, so the dialog is in no state yet and a press must not post an update or a
  // close.
  dialog.OnMessage(kWmCommand, kIdUpdate, 0);
  dialog.OnMessage(kWmCommand, kIdCancel, 0);
  EXPECT_TRUE(Posted().empty());
}

// The labels as the timer refreshes them, given the values the notifications left.
TEST_F(DialogWithoutDevice, RefreshLeavesTheRemainingLabelUntilAnEstimateArrives) {
  // The percentage starts at 0 and can be shown at once. The remaining time starts without an
  // estimate, so its label is not written at all.
  dialog.RefreshPercent();
  dialog.RefreshRemaining();
  EXPECT_EQ(view.Text(kIdPercent), L"0%");
  EXPECT_EQ(view.Control(kIdRemaining).textChanges, 0);

  Notify(kNotifyOverallPercent, 100);
  // Zero is a valid estimate, distinct from kNoRemainingTime, and so reaches the label.
  Notify(kNotifyRemainingTime, 0);
  dialog.RefreshPercent();
  dialog.RefreshRemaining();
  EXPECT_EQ(view.Text(kIdPercent), L"100%");
  EXPECT_EQ(view.Text(kIdRemaining), L"Remaining: 0:00");

  Notify(kNotifyRemainingTime, kNoRemainingTime);
  dialog.RefreshRemaining();
  // Still one change: when the estimate is withdrawn, the label keeps its last text instead of
  // being cleared.
  EXPECT_EQ(view.Control(kIdRemaining).textChanges, 1);
}

}  // namespace
}  // namespace orsa
