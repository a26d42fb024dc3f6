/*
 * Checks the overall percentage and remaining time that CProgress posts, first alone on a virtual
 * clock and then through whole runs against a simulated device. A run has an expected time for
 * preparing, for writing each component and for restarting; only marked components count towards
 * the sum. Starting a run posts both values at once, beginning a phase and each tick within it
 * post again, and ending a phase clears what remains of its slot.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/Progress.h"
#include "engine/WindowMessages.h"
#include "platform/MessageQueue.h"
#include "platform/VirtualClock.h"
#include "tests/unit/engine/SimulatedDeviceFixture.h"

namespace orsa {
namespace {

// Time moves only when a test advances the clock, so every expected value is exact. Tests call
// Posted() and ignore its result to drop messages they don't want to compare.
class ProgressTest : public ::testing::Test {
 protected:
  // The (kind, value) pairs posted since the last call.
  std::vector<std::pair<uintptr_t, intptr_t>> Posted() {
    std::vector<std::pair<uintptr_t, intptr_t>> posted;
    while (std::optional<platform::PostedMessage> m = window.TryTake()) {
      EXPECT_EQ(m->message, UM_NOTIFY);
      posted.emplace_back(m->wparam, m->lparam);
    }
    return posted;
  }
  using Posts = std::vector<std::pair<uintptr_t, intptr_t>>;

  platform::VirtualClock clock{1000};
  platform::ScopedClock scopedClock{clock};
  platform::MessageQueue window;
  CProgress progress;
};

TEST_F(ProgressTest, NothingIsReportedBeforeARunOrInPhaseNone) {
  progress.Tick(-1, -1);
  progress.Report();
  EXPECT_TRUE(Posted().empty());
  progress.StartRun({1, 1, 1}, &window);
  Posted();
  // The run has started but no phase has begun, so neither a tick nor an end of phase may post.
  progress.Tick(0, 5);
  progress.EndPhase(-1);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(ProgressTest, FirstReportOfAFullRunIsZeroAndTheWholeSum) {
  progress.StartRun({1, 1, 1}, &window);
  EXPECT_EQ(Posted(), (Posts{{kNotifyOverallPercent, 0},
                             {kNotifyRemainingTime, 12000 + 50000 + 54000 + 442000 + 18000}}));
}

TEST_F(ProgressTest, OnlyMainMarkedExpects80Seconds) {
  progress.StartRun({1, 0, 0}, &window);
  // Preparing 12000, Main 50000 and restarting 18000 ms; the unmarked DSP and Sub add nothing.
  EXPECT_EQ(progress.Expected().Sum(), 80000);
  EXPECT_EQ(Posted().back(), (std::pair<uintptr_t, intptr_t>{kNotifyRemainingTime, 80000}));
}

TEST_F(ProgressTest, PreparingCountsDownAtMostEvery250Milliseconds) {
  progress.StartRun({1, 0, 0}, &window);
  progress.BeginPreparing();
  Posted();
  clock.Advance(6000);
  progress.Tick(-1, -1);
  EXPECT_EQ(progress.Remaining()[0], 6000);
  // 80000 - 74000 = 6000 ms done: 7 %.
  EXPECT_EQ(Posted(), (Posts{{kNotifyOverallPercent, 7}, {kNotifyRemainingTime, 74000}}));
  // Only 100 ms after the last countdown, so the slot stays at 6000. The time is still posted, but
  // the percentage is not, as it is still 7.
  clock.Advance(100);
  progress.Tick(-1, -1);
  EXPECT_EQ(progress.Remaining()[0], 6000);
  EXPECT_EQ(Posted(), (Posts{{kNotifyRemainingTime, 74000}}));
  // More time has now passed than the 12000 ms expected for preparing: the slot stops at 0 and
  // does not go negative.
  clock.Advance(8000);
  progress.Tick(-1, -1);
  EXPECT_EQ(progress.Remaining()[0], 0);
  clock.Advance(300);
  progress.Tick(-1, -1);
  EXPECT_EQ(progress.Remaining()[0], 0);
}

TEST_F(ProgressTest, RestartingCountsDownItsOwnSlot) {
  progress.StartRun({1, 0, 0}, &window);
  progress.BeginRestarting();
  clock.Advance(5000);
  progress.Tick(-1, -1);
  // Slot 4 is restarting: 18000 - 5000 = 13000. Ending the phase clears the rest, however much was
  // left.
  EXPECT_EQ(progress.Remaining()[4], 13000);
  progress.EndPhase(-1);
  EXPECT_EQ(progress.Remaining()[4], 0);
  EXPECT_EQ(progress.CurrentPhase(), CProgress::kNone);
}

TEST_F(ProgressTest, WritingProjectsTheComponentFromItsBlocks) {
  progress.StartRun({1, 0, 0}, &window);
  progress.BeginWriting(0, 2486);
  clock.Advance(2000);
  // No block is given, so there is nothing to project from and Main keeps its 50000 ms.
  progress.Tick(-1, -1);
  EXPECT_EQ(progress.Expected()[1], 50000);
  // Block indexes start at 0, so index 9 means ten blocks in 2000 ms, or 200 ms each. For 2486
  // blocks that makes 497200 ms, of which 495200 remain.
  progress.Tick(0, 9);
  EXPECT_EQ(progress.Expected()[1], 2486 * 200);
  EXPECT_EQ(progress.Remaining()[1], 2486 * 200 - 2000);
  progress.EndPhase(0);
  EXPECT_EQ(progress.Remaining()[1], 0);
}

TEST_F(ProgressTest, APercentageIsPostedOnlyWhenItChanges) {
  progress.StartRun({1, 0, 0}, &window);
  progress.BeginPreparing();
  progress.Report();
  progress.Report();
  // The four times come from the start of the run, the start of the phase and the two reports.
  EXPECT_EQ(Posted(), (Posts{{kNotifyOverallPercent, 0},
                             {kNotifyRemainingTime, 80000},
                             {kNotifyRemainingTime, 80000},
                             {kNotifyRemainingTime, 80000},
                             {kNotifyRemainingTime, 80000}}));
}

struct RunCase {
  const char* name;
  char model;
  // Set after the connection, as left by an earlier run of the same engine.
  std::array<uint8_t, 3> leftoverMarks;
  int32_t expectedMillis;  // at the start of the run
};

class RunProgressTest : public orsa::testing::SimulatedDeviceFixture,
                        public ::testing::WithParamInterface<RunCase> {};

// Only the slots of what is written count: every completed run ends at 100 % and nothing left.
TEST_P(RunProgressTest, ACompletedRunEndsAtAHundredPercentAndNothingRemaining) {
  const RunCase& c = GetParam();
  devsim::DeviceConfig config;
  config.model = c.model;
  PowerOn(config);
  ASSERT_TRUE(Connect());
  for (size_t kind = 0; kind < c.leftoverMarks.size(); ++kind) {
    // Marks are only added: a zero in the case leaves the engine's own mark as it is.
    if (c.leftoverMarks[kind] != 0) engine->updateMarks[kind] = 1;
  }

  ASSERT_TRUE(Run()) << ::testing::PrintToString(Errors());
  const std::vector<int32_t> remaining = boxes.Values(kNotifyRemainingTime);
  const std::vector<int32_t> percentages = boxes.Values(kNotifyOverallPercent);
  ASSERT_FALSE(remaining.empty());
  ASSERT_FALSE(percentages.empty());
  // Run() clears the recorded posts first, so the front value is the one posted at the start. A
  // leftover Sub mark must not add its 442000 ms for model '1', which has no Sub.
  EXPECT_EQ(remaining.front(), c.expectedMillis);
  EXPECT_EQ(remaining.back(), 0);
  EXPECT_EQ(percentages.back(), 100);
}

// The default devices have Main and DSP (and Sub) older than the images, so all are written.
constexpr int32_t kModelOneMillis = 12000 + 50000 + 54000 + 18000;
// 134000 + 442000 = 576000 ms, the same sum as for a run with all three marks.
constexpr int32_t kModelTwoMillis = kModelOneMillis + 442000;

INSTANTIATE_TEST_SUITE_P(
    Cases, RunProgressTest,
    ::testing::Values(RunCase{"ModelTwo", '2', {0, 0, 0}, kModelTwoMillis},
                      RunCase{"ModelOne", '1', {0, 0, 0}, kModelOneMillis},
                      RunCase{"ModelOneWithASubMarkLeftOver", '1', {0, 0, 1}, kModelOneMillis}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orsa
