/*
 * Checks the function that takes a bridge's direction word out of a port name, so that the two
 * ports of one device end up with equal names. One table holds pairs of names that must become
 * one, and each pair is also passed with the wrong direction, which must change nothing. A second
 * table holds names that must come back unchanged whichever direction is asked for. The test
 * bodies are shared, so a new naming scheme needs only a new row.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/midi/jack/BridgedPortName.h"

namespace orsa::platform::midi {
namespace {

// One ALSA port as a bridge shows it: the port we read from, the port we write to, and the one
// name both are listed under.
struct BridgedCase {
  // Also serves as the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* label;
  std::string capture;
  std::string playback;
  std::string listed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would print the struct as raw bytes.
void PrintTo(const BridgedCase& c, std::ostream* os) {
  *os << c.label;
}

class BridgedPortNameTest : public testing::TestWithParam<BridgedCase> {};

// The input direction removes the capture word and the output direction the playback word. "X MIDI
// 1 (capture)" and "X MIDI 1 (playback)" both become "X MIDI 1", the space before the word going
// with it.
TEST_P(BridgedPortNameTest, BothDirectionsAreListedUnderOneName) {
  EXPECT_EQ(BridgedPortName(GetParam().capture, Direction::kInput), GetParam().listed);
  EXPECT_EQ(BridgedPortName(GetParam().playback, Direction::kOutput), GetParam().listed);
}

// A port we write to never loses "capture", nor one we read from "playback".
TEST_P(BridgedPortNameTest, TheOtherDirectionsWordStays) {
  EXPECT_EQ(BridgedPortName(GetParam().capture, Direction::kOutput), GetParam().capture);
  EXPECT_EQ(BridgedPortName(GetParam().playback, Direction::kInput), GetParam().playback);
}

// The word stands in one of three places: numbered after a colon, at the very end, or just before
// a colon. In the long-name row the marker follows the third colon, so a search that stopped at
// the first one would miss it.
INSTANTIATE_TEST_SUITE_P(
    Bridges, BridgedPortNameTest,
    testing::Values(
        BridgedCase{"PipeWireUpTo1_0", "ORSA70M/ORSA70MX:(capture_0) ORSA70M/ORSA70MX MIDI 1",
                    "ORSA70M/ORSA70MX:(playback_0) ORSA70M/ORSA70MX MIDI 1",
                    "ORSA70M/ORSA70MX:ORSA70M/ORSA70MX MIDI 1"},
        // A card's long name in place of the client, with colons of its own.
        BridgedCase{"PipeWireUpTo1_0LongName",
                    "ORSA70M/ORSA70MX at usb-0000:00:14:(capture_12) ORSA70M/ORSA70MX MIDI 2",
                    "ORSA70M/ORSA70MX at usb-0000:00:14:(playback_12) ORSA70M/ORSA70MX MIDI 2",
                    "ORSA70M/ORSA70MX at usb-0000:00:14:ORSA70M/ORSA70MX MIDI 2"},
        BridgedCase{"PipeWireUpTo1_0WithoutMarker", "Midi Through:(capture_0) Midi Through Port-0",
                    "Midi Through:(playback_0) Midi Through Port-0",
                    "Midi Through:Midi Through Port-0"},
        BridgedCase{"PipeWireFrom1_2", "ORSA70M/ORSA70MX MIDI 1 (capture)",
                    "ORSA70M/ORSA70MX MIDI 1 (playback)", "ORSA70M/ORSA70MX MIDI 1"},
        BridgedCase{"PipeWireFrom1_2LongName", "[20:0] ORSA70M/ORSA70MX MIDI 1 (capture)",
                    "[20:0] ORSA70M/ORSA70MX MIDI 1 (playback)", "[20:0] ORSA70M/ORSA70MX MIDI 1"},
        BridgedCase{"A2j", "ORSA70M/ORSA70MX [20] (capture): ORSA70M/ORSA70MX MIDI 1",
                    "ORSA70M/ORSA70MX [20] (playback): ORSA70M/ORSA70MX MIDI 1",
                    "ORSA70M/ORSA70MX [20]: ORSA70M/ORSA70MX MIDI 1"},
        BridgedCase{"A2jWithoutClientNumbers",
                    "ORSA70M/ORSA70MX (capture): ORSA70M/ORSA70MX MIDI 1",
                    "ORSA70M/ORSA70MX (playback): ORSA70M/ORSA70MX MIDI 1",
                    "ORSA70M/ORSA70MX: ORSA70M/ORSA70MX MIDI 1"},
        // The marker only in the ALSA port's name.
        BridgedCase{"A2jMarkerInThePort", "USB MIDI [24] (capture): ORSA70M/ORSA70MX",
                    "USB MIDI [24] (playback): ORSA70M/ORSA70MX",
                    "USB MIDI [24]: ORSA70M/ORSA70MX"}),
    [](const testing::TestParamInfo<BridgedCase>& info) { return info.param.label; });

struct PlainCase {
  const char* label;
  std::string name;
};

void PrintTo(const PlainCase& c, std::ostream* os) {
  *os << c.label;
}

class PlainPortNameTest : public testing::TestWithParam<PlainCase> {};

// Most rows hold both words, so that each direction meets its own word in a place where it must
// not be removed.
TEST_P(PlainPortNameTest, IsListedAsReported) {
  EXPECT_EQ(BridgedPortName(GetParam().name, Direction::kInput), GetParam().name);
  EXPECT_EQ(BridgedPortName(GetParam().name, Direction::kOutput), GetParam().name);
}

// A word is kept when removing it would leave nothing before or after it, as in " (capture)" or a
// name that ends right after the marker. It is also kept without its leading space, in other
// capitals, in mid-name with no colon after it, or when the underscore is not followed by a
// number.
INSTANTIATE_TEST_SUITE_P(
    Names, PlainPortNameTest,
    testing::Values(
        PlainCase{"Device", "ORSA70M/ORSA70MX"}, PlainCase{"Empty", ""},
        PlainCase{"SecondUnit", "ORSA70M/ORSA70MX-1"},
        PlainCase{"WordsInTheMiddle", "ORSA70M/ORSA70MX (capture) (playback) MIDI 1"},
        PlainCase{"ReadWordAlone", " (capture)"}, PlainCase{"WriteWordAlone", " (playback)"},
        PlainCase{"WordsWithoutSpace", "ORSA70M/ORSA70MX(capture)(playback)"},
        PlainCase{"WordsInAnotherCase", "ORSA70M/ORSA70MX (Capture) (Playback)"},
        // PipeWire's way of telling apart two ports of one name: the serials differ, so the two
        // directions could never pair.
        PlainCase{"WordsBeforeASerial", "ORSA70M/ORSA70MX (capture)-57 (playback)-58"},
        PlainCase{"NumberedWithoutNumber", "ORSA70M/ORSA70MX:(capture_) (playback_) MIDI 1"},
        PlainCase{"NumberedNotANumber", "ORSA70M/ORSA70MX:(capture_x) (playback_x) MIDI 1"},
        PlainCase{"NumberedWithoutClient", ":(capture_0) ORSA70M/ORSA70MX (playback_0)"},
        PlainCase{"NumberedWithoutPort", "ORSA70M/ORSA70MX (playback_0) :(capture_0) "},
        PlainCase{"BeforeColonWithoutPort", "ORSA70M/ORSA70MX (playback_0) (capture): "},
        PlainCase{"BeforeColonWithoutClient", " (capture): ORSA70M/ORSA70MX (playback): "}),
    [](const testing::TestParamInfo<PlainCase>& info) { return info.param.label; });

}  // namespace
}  // namespace orsa::platform::midi
