#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/midi/rtmidi/SysExRejoiner.h"

namespace orsa::platform::midi {
namespace {

using Bytes = std::vector<uint8_t>;

struct RejoinCase {
  const char* label;
  std::vector<Bytes> handedOn;  // as RtMidi hands the messages on
  std::vector<Bytes> expected;  // as the port's input delivers them
};

void PrintTo(const RejoinCase& c, std::ostream* os) {
  *os << c.label;
}

class SysExRejoinerTest : public testing::TestWithParam<RejoinCase> {};

TEST_P(SysExRejoinerTest, DeliversWholeMessages) {
  SysExRejoiner rejoiner;
  std::vector<Bytes> delivered;
  for (const Bytes& message : GetParam().handedOn) {
    rejoiner.Take(message.data(), message.size(), [&](const uint8_t* bytes, size_t length) {
      delivered.emplace_back(bytes, bytes + length);
    });
  }
  EXPECT_EQ(delivered, GetParam().expected);
}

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

}  // namespace
}  // namespace orsa::platform::midi
