// Points where the sweep once found the updater breaking its promise, kept so that each stays
// fixed whatever the day's sample covers. Indexes are those of the scenario's clean session
// (ORSA_SWEEP_LIST=1 lists them); each case checks that its message is still the one meant.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/integration/sweep/Sweep.h"

namespace orsa::testing::sweep {
namespace {

struct FoundFault {
  FaultPoint point;
  // Bytes 6 and 7 (address and command) of the message at the point.
  uint8_t address;
  uint8_t command;
  const char* what;
};

// Variants of a damaged 11-byte answer: (byte - 1) * 4 + the bit change (0x01, 0x02, 0x03, 0x40).
constexpr int kModeValueLowBit = (9 - 1) * 4 + 0;
constexpr int kModeValueSecondBit = (9 - 1) * 4 + 1;
// A heartbeat's model character (byte 7) with 0x03 changed: '2' reads as '1' and back.
constexpr int kOtherModel = (7 - 1) * 4 + 2;

const FoundFault kFound[] = {
    {{1, Fault::AnswerDamaged, 12, kModeValueLowBit},
     0x70,
     0x00,
     "Main's mode read as update mode: the run erased a Main still running"},
    {{0, Fault::AnswerDamaged, 8, kModeValueLowBit}, 0x70, 0x00, "the same on a model '1' device"},
    {{0, Fault::AnswerDamaged, 8, kModeValueSecondBit},
     0x70,
     0x00,
     "Main's mode read as 2, which is not normal operation either"},
    {{1, Fault::AnswerDamaged, 0, kOtherModel},
     0x70,
     0x01,
     "a model '2' device taken for a model '1' at the connection (guarded by the model check "
     "before the first erase)"},
};

TEST(UpdateSweepRegression, EveryPointOnceFoundKeepsItsPromise) {
  for (const FoundFault& found : kFound) {
    SCOPED_TRACE(found.what);
    const Recording& recording = RecordingOf(found.point.scenario);
    const TraceEvent& sent = recording.sent.at(static_cast<size_t>(found.point.index));
    ASSERT_GE(sent.head.size(), 8u);
    EXPECT_EQ(sent.head[6], found.address);
    EXPECT_EQ(sent.head[7], found.command);
    EXPECT_EQ(CheckPoint(found.point), "");
  }
}

}  // namespace
}  // namespace orsa::testing::sweep
