// The window closed, or Cancel pressed, as the device takes in each sampled message of a whole
// session driven through the updater window: before the run starts the window ends at once and
// the device is left as it was; during the run the window refuses, and the run completes. Then a
// new window completes the update on the same device. The sample and its settings are those of
// the update sweep (see UpdateSweepTest.cpp).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/DialogControls.h"
#include "app/ORSAFirmwareUpdaterDialog.h"
#include "devsim/VirtualBusPorts.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/MessageQueue.h"
#include "platform/VirtualClock.h"
#include "platform/midi/virtual/VirtualBus.h"
#include "tests/common/window/RecordingView.h"
#include "tests/integration/sweep/DeviceChecks.h"
#include "tests/integration/sweep/DeviceFaultPorts.h"
#include "tests/integration/sweep/Sweep.h"
#include "tests/integration/sweep/SweepSample.h"
#include "tests/integration/sweep/SweepWorld.h"

namespace orsa::testing::sweep {
namespace {

using State = ORSAFirmwareUpdater_Dialog::State;

// Real time a window may take to reach a state; virtual time runs much faster.
constexpr auto kRealTimeLimit = std::chrono::seconds(30);
constexpr int kTakeSliceMillis = 20;

// A device on the in-process bus, and one window after another on it, as a user starts the
// program again.
class WindowWorld {
 public:
  explicit WindowWorld(const Scenario& scenario)
      : ports_(std::make_shared<DeviceFaultPorts>(std::make_shared<devsim::VirtualBusPorts>(bus_),
                                                  bus_.Scheduler(), trace)) {
    device_ = devsim::DeviceModel::Create(bus_.Scheduler(), ports_, scenario.config);
    device_->GetTranscript().SetKeeping(false);
    device_->PowerOn();
    platform::midi::SetDriver(bus_.CreateDriver());
  }
  ~WindowWorld() {
    if (dialog_ && !dialog_->Ended()) Close();
    dialog_.reset();
    DestroyUpdateEngine();
    device_->PowerOff();
    platform::midi::SetDriver(nullptr);
  }

  // A new window, started.
  void Open() {
    view_ = std::make_unique<RecordingView>();
    dialog_ = std::make_unique<ORSAFirmwareUpdater_Dialog>(*view_, queue_);
    GetUpdateEngine();
    dialog_->OnInitDialog();
  }
  // Handles the window's messages until `done` holds; false after the real-time limit.
  template <typename Done>
  bool RunUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kRealTimeLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (std::optional<platform::PostedMessage> m = queue_.TakeFor(kTakeSliceMillis))
        dialog_->OnMessage(m->message, m->wparam, m->lparam);
    }
    return true;
  }
  // Connects, presses Update once ready, and waits for the run's end or the window's.
  bool Update() {
    if (!RunUntil([&] { return dialog_->Ended() || dialog_->CurrentState() == State::kReady; }))
      return false;
    if (dialog_->Ended()) return true;
    dialog_->OnMessage(kWmCommand, kIdUpdate, 0);
    return RunUntil([&] {
      return dialog_->Ended() || dialog_->CurrentState() == State::kCompleted ||
             dialog_->CurrentState() == State::kConnecting;
    });
  }
  bool Close() {
    dialog_->OnMessage(kWmCommand, kIdCancel, 0);
    return RunUntil([&] { return dialog_->Ended(); });
  }

  DeviceFaultPorts& Ports() { return *ports_; }
  devsim::DeviceModel& Device() { return *device_; }
  ORSAFirmwareUpdater_Dialog& Dialog() { return *dialog_; }
  RecordingView& View() { return *view_; }
  platform::MessageQueue& Queue() { return queue_; }
  SessionTrace trace;

 private:
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_{clock_};
  platform::midi::VirtualBus bus_{clock_};
  std::shared_ptr<DeviceFaultPorts> ports_;
  std::shared_ptr<devsim::DeviceModel> device_;
  platform::MessageQueue queue_;
  std::unique_ptr<RecordingView> view_;
  std::unique_ptr<ORSAFirmwareUpdater_Dialog> dialog_;
};

int Erases(devsim::DeviceModel& device) {
  int erases = 0;
  for (int k = 0; k < devsim::kMaxComponents; ++k)
    erases += device.Counters(static_cast<devsim::Component>(k)).erases;
  return erases;
}

std::string CheckWindowPoint(const FaultPoint& point) {
  const Scenario& scenario = Scenarios().at(static_cast<size_t>(point.scenario));
  const Recording& recording = RecordingOf(point.scenario);
  const char model = scenario.config.model;
  const bool beforeRun = point.index < recording.runStart;
  std::vector<std::string> problems;

  WindowWorld world(scenario);
  world.Ports().onReceived = [&world, point](int index) {
    if (index != point.index) return;
    if (point.fault == Fault::WindowClosed)
      world.Queue().Post(UM_CLOSE, 0, 0);
    else
      world.Queue().Post(kWmCommand, kIdCancel, 0);
  };
  world.Open();
  if (!world.Update()) problems.push_back("the window hung");
  if (beforeRun) {
    if (!world.Dialog().Ended()) problems.push_back("the window stayed open");
    if (Erases(world.Device()) != 0) problems.push_back("the device was erased");
  } else if (world.Dialog().CurrentState() != State::kCompleted) {
    problems.push_back("the run did not complete");
  } else {
    CheckFinal(world.Device(), model, problems);
  }
  CheckBlocks(world.Device(), model, problems);
  if (!world.Dialog().Ended() && !world.Close()) problems.push_back("the window would not close");

  // The window's end destroyed the engine: the next one starts afresh on the device as it is.
  const std::string state =
      std::to_string(point.scenario) + EndState(world.Device(), model) + " new";
  if (problems.empty() && CleanSessionKnown(state)) return {};
  world.Ports().onReceived = nullptr;
  world.Open();
  const size_t before = problems.size();
  if (!world.Update() || world.Dialog().CurrentState() != State::kCompleted)
    problems.push_back("a new window did not complete the update");
  CheckFinal(world.Device(), model, problems);
  if (problems.size() == before) CleanSessionCompleted(state);
  if (problems.empty()) return {};

  std::ostringstream report;
  report << FaultName(point.fault) << " at message " << point.index << " of \"" << scenario.name
         << "\" (the run begins at " << recording.runStart << "):\n";
  for (const std::string& problem : problems) report << "  - " << problem << '\n';
  report << "replay: ORSA_SWEEP_POINT=" << Describe(point) << '\n';
  return report.str();
}

class WindowSweep : public ::testing::TestWithParam<int> {};

TEST_P(WindowSweep, CloseOrCancelAtSampledMessagesEndsTheWindowOrIsRefusedDuringTheRun) {
  const int scenario = GetParam();
  Sample sample = Sample::FromEnvironment(ORSA_SWEEP_SAMPLE_STRIDE);
  if (sample.only) {
    if (sample.only->scenario != scenario || sample.only->fault < kFirstWindowFault) GTEST_SKIP();
    EXPECT_EQ(CheckWindowPoint(*sample.only), "");
    return;
  }
  const Recording& recording = RecordingOf(scenario);
  const int messages = static_cast<int>(recording.sent.size());
  sample.Announce(Scenarios().at(static_cast<size_t>(scenario)).name, messages);
  SweepTally tally;
  for (int f = static_cast<int>(kFirstWindowFault); f < kFaultCount; ++f) {
    const auto fault = static_cast<Fault>(f);
    for (int index : sample.Indexes(scenario, fault, messages)) {
      if (!sample.Takes()) continue;
      tally.Add(CheckWindowPoint({scenario, fault, index, 0}));
    }
  }
  tally.Finish(scenario);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WindowSweep,
                         ::testing::Range(0, static_cast<int>(Scenarios().size())));

}  // namespace
}  // namespace orsa::testing::sweep
