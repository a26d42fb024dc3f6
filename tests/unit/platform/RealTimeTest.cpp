/*
 * Runs the wall-clock side of the platform code with real threads: a clock wait ended by a wake,
 * tasks on a dispatcher's own thread, a manual-reset event, and a queue filled from another
 * thread. The tests meet through events and joins instead of sleeps, so the long timeouts are only
 * upper limits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Event.h"
#include "platform/MessageQueue.h"
#include "platform/RealClock.h"
#include "platform/RealTimeDispatcher.h"

namespace orsa::platform {
namespace {

TEST(RealClock, AWaitEndsWhenWokenWithItsConditionHolding) {
  RealClock& clock = RealClock::Instance();
  std::atomic<bool> arrived{false};
  std::thread waker([&] {
    clock.Wake();  // the condition does not hold yet: the wait goes on
    arrived = true;
    clock.Wake();
  });
  // Generous limit: the wait ends at the second wake, long before it.
  EXPECT_TRUE(clock.WaitUntil(60000, [&] { return arrived.load(); }));
  waker.join();
}

TEST(RealTimeDispatcher, RunsTasksInDueOrderOnItsOwnThread) {
  RealTimeDispatcher dispatcher;
  std::vector<int> order;
  std::atomic<bool> onDispatcher{true};
  ManualResetEvent done;
  // Posted first but due 20 ms later than the next task, so the order {1, 2} shows sorting by due
  // time and not by posting. Only this task sets the event.
  dispatcher.Post(20, [&] {
    order.push_back(2);
    onDispatcher = onDispatcher && dispatcher.OnDispatcherThread();
    done.Set();
  });
  dispatcher.Post(0, [&] {
    order.push_back(1);
    onDispatcher = onDispatcher && dispatcher.OnDispatcherThread();
  });
  ASSERT_TRUE(done.WaitFor(10000));
  dispatcher.Drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(onDispatcher);
}

TEST(ManualResetEvent, StaysSetUntilReset) {
  ManualResetEvent event;
  EXPECT_FALSE(event.WaitFor(0));
  std::thread setter([&] { event.Set(); });
  event.Wait();
  setter.join();
  // A second successful wait shows that the first one did not use up the set state.
  EXPECT_TRUE(event.WaitFor(0));
  event.Reset();
  EXPECT_FALSE(event.IsSet());
}

TEST(MessageQueue, DeliversPostsInOrderAcrossThreads) {
  MessageQueue queue;
  std::thread poster([&] {
    for (uintptr_t i = 0; i < 100; ++i) queue.Post(kWmUser + 1, i, static_cast<intptr_t>(i) * 2);
  });
  for (uintptr_t i = 0; i < 100; ++i) {
    PostedMessage m = queue.Take();
    EXPECT_EQ(m.message, kWmUser + 1);
    EXPECT_EQ(m.wparam, i);
    EXPECT_EQ(m.lparam, static_cast<intptr_t>(i) * 2);
  }
  poster.join();
  // All 100 messages were taken and the poster has ended, so nothing may be left.
  EXPECT_FALSE(queue.TakeFor(0).has_value());
}

}  // namespace
}  // namespace orsa::platform
