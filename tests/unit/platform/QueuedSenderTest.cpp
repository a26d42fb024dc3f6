// The sender of the ports whose system sends after the hand-over (JACK): a header is done once the
// system says its message has left, and a reset leaves no header behind, not even the one being
// handed over meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "platform/midi/common/QueuedSender.h"

namespace orsa::platform::midi {
namespace {

using namespace std::chrono_literals;

// Generous: every wait here normally ends within microseconds.
constexpr auto kLimit = 10s;

// The system's side: each hand-over may be held until released, and messages leave when told.
class System {
 public:
  uint64_t Transmit() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !holding_; });
    return ++tickets_;
  }
  bool Left(uint64_t ticket) const { return ticket <= left_.load(); }

  void Hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }
  bool WaitEntered(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kLimit, [&] { return entered_ >= count; });
  }
  void LeaveThrough(uint64_t ticket) { left_.store(ticket); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  int entered_ = 0;
  uint64_t tickets_ = 0;
  std::atomic<uint64_t> left_{0};
};

// What the port's owner hears.
class Owner {
 public:
  static void OnOutput(MidiOutHandle, uint32_t message, void* self, uintptr_t header, uintptr_t) {
    if (message != kMomDone) return;
    auto& owner = *static_cast<Owner*>(self);
    std::lock_guard lock(owner.mutex_);
    owner.done_.push_back(reinterpret_cast<MidiHeader*>(header));
    owner.changed_.notify_all();
  }
  bool WaitDone(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kLimit, [&] { return done_.size() >= count; });
  }
  std::vector<MidiHeader*> Done() {
    std::lock_guard lock(mutex_);
    return done_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<MidiHeader*> done_;
};

struct Message {
  uint8_t bytes[3] = {0xF0, 0x01, 0xF7};
  MidiHeader header{bytes, sizeof bytes, 0, kHeaderPrepared};
};

class QueuedSenderTest : public ::testing::Test {
 protected:
  System system_;
  Owner owner_;
  QueuedSender sender_{nullptr, &Owner::OnOutput, &owner_,
                       [this](const uint8_t*, size_t) { return system_.Transmit(); },
                       [this](uint64_t ticket) { return system_.Left(ticket); }};
};

TEST_F(QueuedSenderTest, AHeaderIsDoneOnlyOnceItsMessageHasLeft) {
  Message first, second;
  ASSERT_EQ(sender_.Send(&first.header), kNoError);
  ASSERT_EQ(sender_.Send(&second.header), kNoError);
  ASSERT_TRUE(system_.WaitEntered(2));
  // Both handed over, neither gone: a close now would still have to wait for them.
  EXPECT_EQ(owner_.Done(), std::vector<MidiHeader*>{});
  EXPECT_NE(first.header.flags & kHeaderInQueue, 0u);

  system_.LeaveThrough(1);
  ASSERT_TRUE(owner_.WaitDone(1));
  EXPECT_EQ(owner_.Done(), std::vector<MidiHeader*>{&first.header});
  EXPECT_NE(first.header.flags & kHeaderDone, 0u);
  EXPECT_NE(second.header.flags & kHeaderInQueue, 0u);

  system_.LeaveThrough(2);
  ASSERT_TRUE(owner_.WaitDone(2));
  EXPECT_EQ(owner_.Done(), (std::vector<MidiHeader*>{&first.header, &second.header}));
}

// The caller frees its headers once a reset returns: the sender must not touch one afterwards,
// also one whose hand-over was in progress during the reset.
TEST_F(QueuedSenderTest, AResetLeavesNoHeaderInFlightNotEvenTheOneBeingHandedOver) {
  Message handing, queued, later;
  system_.Hold();
  ASSERT_EQ(sender_.Send(&handing.header), kNoError);
  ASSERT_TRUE(system_.WaitEntered(1));
  ASSERT_EQ(sender_.Send(&queued.header), kNoError);
  auto reset = std::async(std::launch::async, [&] { return sender_.Reset(); });
  EXPECT_EQ(reset.wait_for(50ms), std::future_status::timeout);
  system_.Release();
  ASSERT_EQ(reset.get(), kNoError);
  for (const Message* message : {&handing, &queued}) {
    EXPECT_NE(message->header.flags & kHeaderDone, 0u);
    EXPECT_EQ(message->header.flags & kHeaderInQueue, 0u);
  }

  // Everything leaves; only the message sent after the reset is reported, and it is reported
  // after anything that was still in flight would have been.
  system_.LeaveThrough(100);
  ASSERT_EQ(sender_.Send(&later.header), kNoError);
  ASSERT_TRUE(owner_.WaitDone(1));
  EXPECT_EQ(owner_.Done(), std::vector<MidiHeader*>{&later.header});
}

}  // namespace
}  // namespace orsa::platform::midi
