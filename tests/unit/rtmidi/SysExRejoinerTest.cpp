/*
 * Checks how System Exclusive messages cut apart by real-time bytes are put together again. A
 * table feeds each sequence of pieces to a fresh rejoiner and compares what it delivers, in order.
 * A separate test runs one message past the length limit, counts the drop reports and then checks
 * that a new message still gets through. The rejoiner keeps state between calls, so the order of
 * the pieces matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "platform/midi/rtmidi/SysExRejoiner.h"

namespace orsa::platform::midi {
namespace {

using Bytes = std::vector<uint8_t>;

// The label also becomes the test's name, so it may hold only letters and digits and must be
// unique in the table.
struct RejoinCase {
  const char* label;
  std::vector<Bytes> handedOn;  // as RtMidi hands the messages on
  std::vector<Bytes> expected;  // as the port's input delivers them
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the case.
void PrintTo(const RejoinCase& c, std::ostream* os) {
  *os << c.label;
}

class SysExRejoinerTest : public testing::TestWithParam<RejoinCase> {};

TEST_P(SysExRejoinerTest, DeliversWholeMessages) {
  SysExRejoiner rejoiner;
  std::vector<Bytes> delivered;
  for (const Bytes& message : GetParam().handedOn) {
    rejoiner.Take(message.data(), message.size(), [&](const uint8_t* bytes, size_t length) {
      // The bytes are copied inside the callback, so the test does not rely on the pointer staying
      // valid after it.
      delivered.emplace_back(bytes, bytes + length);
    });
  }
  EXPECT_EQ(delivered, GetParam().expected);
}

// A real-time byte at the end of a piece is delivered at once, ahead of the message it cut. In
// InterruptedTwice, F8 and FE come out while 01 and 02 are held, and 03 F7 then completes F0 01 02
// 03 F7. A new F0 discards the held pieces, so a late rest such as 02 F7 has no start and yields
// nothing.
INSTANTIATE_TEST_SUITE_P(
    RtMidiMessages, SysExRejoinerTest,
    testing::Values(RejoinCase{"WholeSysExPasses", {{0xF0, 0x01, 0xF7}}, {{0xF0, 0x01, 0xF7}}},
                    RejoinCase{"ShortAndRealTimePass",
                               {{0x90, 0x40, 0x7F}, {0xFE}},
                               {{0x90, 0x40, 0x7F}, {0xFE}}},
                    RejoinCase{"ClockBetweenTwoPieces",
                               {{0xF0, 0x01, 0x02, 0xF8}, {0x03, 0xF7}},
                               {{0xF8}, {0xF0, 0x01, 0x02, 0x03, 0xF7}}},
                    RejoinCase{"InterruptedTwice",
                               {{0xF0, 0x01, 0xF8}, {0x02, 0xFE}, {0x03, 0xF7}},
                               {{0xF8}, {0xFE}, {0xF0, 0x01, 0x02, 0x03, 0xF7}}},
                    RejoinCase{"RealTimeAloneBeforeTheRest",
                               {{0xF0, 0x01, 0xFE}, {0xF8}, {0x02, 0xF7}},
                               {{0xFE}, {0xF8}, {0xF0, 0x01, 0x02, 0xF7}}},
                    RejoinCase{"NewMessageAbandonsThePieces",
                               {{0xF0, 0x01, 0xF8}, {0xF0, 0x05, 0xF7}, {0x02, 0xF7}},
                               {{0xF8}, {0xF0, 0x05, 0xF7}}},
                    RejoinCase{"RestWithoutStartIsDropped", {{0x02, 0x03, 0xF7}}, {}}),
    [](const testing::TestParamInfo<RejoinCase>& info) { return info.param.label; });

// A System Exclusive that never ends, cut again and again by timing clocks: it is dropped once it
// is longer than any the device sends, said once, and what follows is taken as ever.
TEST(SysExRejoiner, DropsAMessageLongerThanAnyTheDeviceSends) {
  SysExRejoiner rejoiner;
  std::vector<Bytes> delivered;
  int dropped = 0;
  const auto take = [&](const Bytes& message) {
    rejoiner.Take(
        message.data(), message.size(),
        [&](const uint8_t* bytes, size_t length) { delivered.emplace_back(bytes, bytes + length); },
        [&] { ++dropped; });
  };
  const Bytes piece(255, 0x11);
  Bytes first = {0xF0};
  first.insert(first.end(), piece.begin(), piece.end());
  first.push_back(0xF8);
  take(first);
  // Each round adds 255 data bytes and a clock, 256 in all, after a first piece of 257. Going on
  // to four times the limit shows that the drop is reported once and not again for the pieces that
  // follow.
  for (size_t sent = first.size(); sent < 4 * kLongestRejoined; sent += piece.size() + 1) {
    Bytes rest = piece;
    rest.push_back(0xF8);
    take(rest);
  }
  take({0x11, 0xF7});
  EXPECT_EQ(dropped, 1);
  // Only the clocks came through; the message's end alone is nothing.
  EXPECT_TRUE(std::all_of(delivered.begin(), delivered.end(),
                          [](const Bytes& message) { return message == Bytes{0xF8}; }));
  delivered.clear();
  take({0xF0, 0x43, 0xF7});
  EXPECT_EQ(delivered, (std::vector<Bytes>{{0xF0, 0x43, 0xF7}}));
}

}  // namespace
}  // namespace orsa::platform::midi
