#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/Progress.h"
#include "engine/WindowMessages.h"
#include "platform/MessageQueue.h"
#include "platform/VirtualClock.h"

namespace orsa {
namespace {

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
  clock.Advance(100);
  progress.Tick(-1, -1);
  EXPECT_EQ(progress.Remaining()[0], 6000);
  EXPECT_EQ(Posted(), (Posts{{kNotifyRemainingTime, 74000}}));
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
  EXPECT_EQ(progress.Remaining()[4], 13000);
  progress.EndPhase(-1);
  EXPECT_EQ(progress.Remaining()[4], 0);
  EXPECT_EQ(progress.CurrentPhase(), CProgress::kNone);
}

TEST_F(ProgressTest, WritingProjectsTheComponentFromItsBlocks) {
  progress.StartRun({1, 0, 0}, &window);
  progress.BeginWriting(0, 2486);
  clock.Advance(2000);
  progress.Tick(-1, -1);
  EXPECT_EQ(progress.Expected()[1], 50000);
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
  EXPECT_EQ(Posted(), (Posts{{kNotifyOverallPercent, 0},
                             {kNotifyRemainingTime, 80000},
                             {kNotifyRemainingTime, 80000},
                             {kNotifyRemainingTime, 80000},
                             {kNotifyRemainingTime, 80000}}));
}

}  // namespace
}  // namespace orsa
