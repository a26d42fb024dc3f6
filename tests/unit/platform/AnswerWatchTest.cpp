// The watch on calls into a MIDI system, on the virtual clock: a call that stays blocked past the
// limit is said once for each stall.

#include <gtest/gtest.h>

#include <optional>

#include "platform/VirtualClock.h"
#include "platform/midi/common/AnswerWatch.h"

namespace orsa::platform::midi {
namespace {

constexpr Millis kLimit = 5000;

class AnswerWatchTest : public ::testing::Test {
 protected:
  VirtualClock clock_;
  int said_ = 0;
  AnswerWatch watch_{clock_, kLimit, [this] { ++said_; }};
};

TEST_F(AnswerWatchTest, ACallThatReturnsWithinTheLimitIsNotSaid) {
  {
    const AnswerWatch::Call call = AnswerWatch::Enter(&watch_);
    clock_.Advance(kLimit - 1);
  }
  clock_.Advance(kLimit * 4);
  EXPECT_EQ(said_, 0);
}

TEST_F(AnswerWatchTest, AStallIsSaidOnceAtTheLimitHoweverLongAndManyTheCallsBlocked) {
  std::optional<AnswerWatch::Call> first = AnswerWatch::Enter(&watch_);
  clock_.Advance(kLimit - 1);
  EXPECT_EQ(said_, 0);
  clock_.Advance(1);
  EXPECT_EQ(said_, 1);
  std::optional<AnswerWatch::Call> second = AnswerWatch::Enter(&watch_);
  clock_.Advance(kLimit * 10);
  EXPECT_EQ(said_, 1);

  // One call returned, the other is still blocked: the same stall.
  first.reset();
  std::optional<AnswerWatch::Call> third = AnswerWatch::Enter(&watch_);
  clock_.Advance(kLimit * 2);
  EXPECT_EQ(said_, 1);

  // Every call has returned: the next one that blocks is a stall of its own.
  second.reset();
  third.reset();
  const AnswerWatch::Call fourth = AnswerWatch::Enter(&watch_);
  clock_.Advance(kLimit);
  EXPECT_EQ(said_, 2);
}

TEST_F(AnswerWatchTest, NoWatchMarksNothing) {
  { const AnswerWatch::Call call = AnswerWatch::Enter(nullptr); }
  clock_.Advance(kLimit * 2);
  EXPECT_EQ(said_, 0);
}

}  // namespace
}  // namespace orsa::platform::midi
