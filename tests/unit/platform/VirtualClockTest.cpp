/*
 * Drives a clock whose time moves when a test sleeps, waits or runs it, and checks which posted
 * events have run and what the time then is. A delay counts from the moment of posting, and events
 * due at the same moment run in the order they were posted. No real time passes, so the tests can
 * compare milliseconds exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/VirtualClock.h"

namespace orsa::platform {
namespace {

TEST(VirtualClock, SleepRunsDueEventsInTimeOrderAtTheirMoments) {
  VirtualClock clock(100);
  std::vector<std::pair<int, Millis>> ran;
  clock.Post(30, [&] { ran.push_back({3, clock.Now()}); });
  clock.Post(10, [&] { ran.push_back({1, clock.Now()}); });
  clock.Post(10, [&] { ran.push_back({2, clock.Now()}); });
  clock.Post(80, [&] { ran.push_back({4, clock.Now()}); });

  // From 100 the sleep reaches 150: the events due at 110, 110 and 130 run, and the one due at 180
  // stays pending.
  clock.Sleep(50);

  EXPECT_EQ(clock.Now(), 150);
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[0], (std::pair<int, Millis>{1, 110}));
  EXPECT_EQ(ran[1], (std::pair<int, Millis>{2, 110}));
  EXPECT_EQ(ran[2], (std::pair<int, Millis>{3, 130}));
  EXPECT_TRUE(clock.HasPendingEvents());
}

TEST(VirtualClock, EventsPostedByEventsRunInTheSameSleep) {
  VirtualClock clock;
  Millis inner = -1;
  clock.Post(5, [&] { clock.Post(5, [&] { inner = clock.Now(); }); });
  clock.Sleep(20);
  EXPECT_EQ(inner, 10);
}

TEST(VirtualClock, AWaitEndsAtTheEventThatMadeItsConditionHold) {
  VirtualClock clock;
  bool arrived = false;
  int later = 0;
  clock.Post(400, [&] { arrived = true; });
  clock.Post(400, [&] { ++later; });
  EXPECT_TRUE(clock.WaitUntil(1000, [&] { return arrived; }));
  EXPECT_EQ(clock.Now(), 400);
  EXPECT_EQ(later, 0) << "the events after it are left to the next wait";
  EXPECT_TRUE(clock.WaitUntil(1000, [&] { return arrived; }));
  EXPECT_EQ(clock.Now(), 400) << "a condition that holds ends the wait before it begins";
  // This wait goes from 400 to 1400 and first runs the second event left over at 400.
  EXPECT_FALSE(clock.WaitUntil(1000, [] { return false; }));
  EXPECT_EQ(clock.Now(), 1400);
  EXPECT_EQ(later, 1);
}

TEST(VirtualClock, RunUntilIdleStopsAtTheLimit) {
  VirtualClock clock;
  int ran = 0;
  clock.Post(10, [&] { ++ran; });
  clock.Post(1000, [&] { ++ran; });
  EXPECT_FALSE(clock.RunUntilIdle(500));
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(clock.RunUntilIdle(5000));
  EXPECT_EQ(ran, 2);
  // Once idle, the clock stands at the last event's moment and does not go on to the limit.
  EXPECT_EQ(clock.Now(), 1000);
}

}  // namespace
}  // namespace orsa::platform
