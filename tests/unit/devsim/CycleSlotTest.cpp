// What a JACK cycle uses is taken back only once no cycle uses it: the ports of orsa-devsim are
// unregistered, and what their callbacks read freed, after the cycle in progress.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "devsim/tool/CycleSlot.h"

namespace orsa::devsim {
namespace {

// Long against the slot's polling, so that a Take that did not wait would have returned.
constexpr auto kWhileInCycle = std::chrono::milliseconds(50);

TEST(CycleSlot, TakingBackWaitsForTheCycleInProgressAndLaterCyclesSeeNothing) {
  CycleSlot<int> slot;
  int port = 1;
  slot.Publish(&port);

  std::atomic<bool> entered{false}, release{false}, taken{false};
  std::thread cycle([&] {
    EXPECT_EQ(slot.Enter(), &port);
    entered = true;
    while (!release) std::this_thread::yield();
    slot.Leave();
  });
  while (!entered) std::this_thread::yield();
  std::thread taker([&] {
    EXPECT_EQ(slot.Take(), &port);
    taken = true;
  });
  std::this_thread::sleep_for(kWhileInCycle);
  EXPECT_FALSE(taken) << "taken back while a cycle still used it";
  release = true;
  cycle.join();
  taker.join();
  EXPECT_TRUE(taken);

  EXPECT_EQ(slot.Enter(), nullptr);
  slot.Leave();
  EXPECT_EQ(slot.Take(), nullptr);  // between cycles: at once
}

}  // namespace
}  // namespace orsa::devsim
