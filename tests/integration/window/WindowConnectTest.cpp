// From start to Ready or Aborted: what the window shows after a connection, the supported range
// of the installed Main firmware, errors while connecting and closing.

#include <future>

#include "platform/Resources.h"
#include "tests/integration/window/WindowFixture.h"

namespace orsa::testing {
namespace {

using devsim::Component;
using devsim::RequestKind;

class WindowConnect : public WindowFixture {
 protected:
  static devsim::DeviceConfig Silenced(RequestKind kind, int times,
                                       Component component = Component::Main) {
    devsim::DeviceConfig config;
    config.faults.silences.push_back({component, kind, times});
    return config;
  }
};

TEST_F(WindowConnect, ModelTwoReachesReadyWithThreeVersionLines) {
  PowerOn();
  Start();
  ASSERT_TRUE(RunUntilState(State::kReady));

  EXPECT_EQ(view.statusHistory,
            (std::vector<std::wstring>{L"Connect to ORSA70M/ORSA70MX.", L"Connecting...",
                                       L"Ready for update."}));
  EXPECT_EQ(view.Text(kIdMainLine), L"Main :  v1.00  ->  v1.10");
  EXPECT_EQ(view.Text(kIdDspLine), L"DSP  :  v0.99  ->  v1.00");
  EXPECT_EQ(view.Text(kIdSubLine), L"Sub  :  v1.00  ->  v1.10");
  for (int32_t id : kVersionLineIds) EXPECT_TRUE(view.Shown(id)) << id;
  for (int32_t id : kIndicatorIds) EXPECT_FALSE(view.Shown(id)) << id;
  for (int32_t id : kTimeLabelIds) EXPECT_FALSE(view.Shown(id)) << id;
  EXPECT_TRUE(view.Control(kIdUpdate).enabled);
  EXPECT_EQ(view.closeEnabled, true);
  EXPECT_TRUE(view.boxes.empty());
}

TEST_F(WindowConnect, ModelOneShowsMainAndDspOnly) {
  devsim::DeviceConfig config;
  config.model = '1';
  config.versions = {120, 50, 0};
  PowerOn(config);
  Start();
  ASSERT_TRUE(RunUntilState(State::kReady));
  EXPECT_EQ(view.Text(kIdMainLine), L"Main :  v1.20  ->  v1.10");
  EXPECT_EQ(view.Text(kIdDspLine), L"DSP  :  v0.50  ->  v1.00");
  EXPECT_TRUE(view.Shown(kIdMainLine));
  EXPECT_TRUE(view.Shown(kIdDspLine));
  EXPECT_FALSE(view.Shown(kIdSubLine));
}

struct GateCase {
  uint16_t main;
  State state;
};

class MainVersionGate : public WindowFixture, public ::testing::WithParamInterface<GateCase> {};

TEST_P(MainVersionGate, OnlyTheSupportedRangeIsOfferedAnUpdate) {
  devsim::DeviceConfig config;
  config.versions = {GetParam().main, 100, 110};
  PowerOn(config);
  Start();
  ASSERT_TRUE(RunUntil([&] {
    State s = dialog->CurrentState();
    return s == State::kReady || s == State::kAborted;
  }));
  ASSERT_EQ(dialog->CurrentState(), GetParam().state);
  EXPECT_TRUE(view.Shown(kIdMainLine));
  if (GetParam().state == State::kReady) {
    EXPECT_EQ(view.Text(kIdStatus), L"Ready for update.");
    EXPECT_TRUE(view.Control(kIdUpdate).enabled);
    return;
  }
  EXPECT_EQ(view.Text(kIdStatus), L"Aborted.");
  EXPECT_EQ(view.BoxTexts(),
            std::vector<std::wstring>{L"This updater does not support a trial product."});
  EXPECT_FALSE(view.Control(kIdUpdate).enabled);

  // Aborted offers nothing but closing.
  dialog->OnMessage(kWmCommand, kIdUpdate, 0);
  EXPECT_TRUE(queue.Empty());
  dialog->OnMessage(kWmCommand, kIdCancel, 0);
  ASSERT_TRUE(RunUntil([&] { return dialog->Ended(); }));
  EXPECT_EQ(Handled(UM_UPDATE), 0);
  EXPECT_EQ(view.endResult, kIdCancel);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MainVersionGate,
    ::testing::Values(GateCase{49, State::kAborted}, GateCase{50, State::kReady},
                      GateCase{299, State::kReady}, GateCase{300, State::kAborted},
                      GateCase{0, State::kAborted}, GateCase{0x3FFF, State::kReady}));

TEST_F(WindowConnect, UpToDateDeviceShowsItsBoxAndStillOffersUpdate) {
  devsim::DeviceConfig config;
  config.versions = {110, 100, 110};
  PowerOn(config);
  Start();
  std::wstring statusDuringBox;
  view.whileBoxOpen = [&](const DialogBox&) { statusDuringBox = view.Text(kIdStatus); };
  ASSERT_TRUE(RunUntilState(State::kReady));
  EXPECT_EQ(view.BoxTexts(), std::vector<std::wstring>{L"Your firmware is up to date."});
  EXPECT_EQ(view.boxes[0].icon, BoxIcon::kInformation);
  EXPECT_EQ(statusDuringBox, L"Connecting...");
  EXPECT_TRUE(view.Control(kIdUpdate).enabled);
}

TEST_F(WindowConnect, ConnectErrorIsShownAndTheDeviceLookedForAgain) {
  PowerOn(Silenced(RequestKind::Heartbeat, 1));
  Start();
  ASSERT_TRUE(RunUntilState(State::kReady));
  EXPECT_EQ(view.BoxTexts(),
            std::vector<std::wstring>{L"No Response to Heart Beat Request. (1001)"});
  EXPECT_EQ(view.boxes[0].icon, BoxIcon::kError);
  EXPECT_EQ(Handled(UM_CONNECT), 2);
}

// A mode query left unanswered while the window checks whether the device is up to date (Sub
// is asked first).
TEST_F(WindowConnect, ModeQueryWithoutAnswerAfterConnectingLooksForTheDeviceAgain) {
  PowerOn(Silenced(RequestKind::ModeConfirmation, 1, Component::Sub));
  Start();
  ASSERT_TRUE(RunUntilState(State::kReady));
  EXPECT_EQ(view.BoxTexts(),
            std::vector<std::wstring>{
                L"No Response to Mode Confirmation or Mode Change Request. (1003)"});
  EXPECT_EQ(Handled(UM_CONNECT), 2);
  EXPECT_EQ(Handled(UM_CLOSE), 0);
}

class NoImages final : public platform::IBinaryResources {
 public:
  std::span<const uint8_t> Find(uint16_t) override { return {}; }
};

TEST_F(WindowConnect, FirmwareLoadErrorEndsTheWindow) {
  NoImages none;
  platform::ScopedBinaryResources noImages(none);
  PowerOn();
  Start();
  ASSERT_TRUE(RunUntil([&] { return dialog->Ended(); }));
  EXPECT_EQ(view.BoxTexts(), std::vector<std::wstring>{L"Firmware Load Error. (-1000)"});
  EXPECT_EQ(Handled(UM_READY), 0);
  EXPECT_EQ(view.endResult, kIdCancel);
}

TEST_F(WindowConnect, CloseWhileSearchingEndsWithoutAResult) {
  Start();
  ASSERT_TRUE(RunUntilState(State::kConnecting));
  dialog->OnMessage(kWmCommand, kIdCancel, 0);
  ASSERT_TRUE(RunUntil([&] { return dialog->Ended(); }));
  EXPECT_EQ(view.endResult, kIdCancel);
  EXPECT_EQ(Handled(UM_CONNECT_RESULT), 0);
  EXPECT_TRUE(queue.Empty());
}

TEST_F(WindowConnect, DestroyedWhileSearchingStopsTheSearch) {
  Start();
  ASSERT_TRUE(RunUntilState(State::kConnecting));
  dialog.reset();
  EXPECT_TRUE(queue.Empty());
}

// The worker's error box is still queued when the user closes the window: closing releases the
// worker instead of waiting for it forever, and the box is never shown.
TEST_F(WindowConnect, CloseWhileTheWorkerWaitsForItsBoxDoesNotHang) {
  PowerOn(Silenced(RequestKind::Heartbeat, devsim::kAlways));
  Start();
  std::optional<platform::PostedMessage> error = TakeUntil([](const platform::PostedMessage& m) {
    return m.message == UM_NOTIFY && m.wparam == kNotifyError;
  });
  ASSERT_TRUE(error);
  dialog->OnMessage(kWmCommand, kIdCancel, 0);
  std::optional<platform::PostedMessage> close = queue.TryTake();
  ASSERT_TRUE(close);
  ASSERT_EQ(close->message, UM_CLOSE);

  auto closing = std::async(std::launch::async, [&] { Dispatch(*close); });
  if (closing.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    GetUpdateEngine().notificationEvent.Set();  // let the test end
    FAIL() << "closing waits for the worker";
  }
  EXPECT_TRUE(dialog->Ended());
  Dispatch(*error);
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_TRUE(queue.Empty());
}

}  // namespace
}  // namespace orsa::testing
