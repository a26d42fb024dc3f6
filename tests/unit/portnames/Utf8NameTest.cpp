/*
 * Puts one reported name into a port listing and reads it back as a wide string, to check how the
 * listing decodes UTF-8 and what it does with bytes that are not UTF-8.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/midi/common/PortListing.h"

namespace orsa::platform::midi {
namespace {

struct NameCase {
  const char* label;
  std::string reported;
  std::wstring listed;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.label;
}

class Utf8NameTest : public testing::TestWithParam<NameCase> {};

// The listing is filled and read for the same direction and index 0. The status is asserted first,
// because the name means nothing if the lookup failed.
TEST_P(Utf8NameTest, ListsTheNameAsTheSystemReportsIt) {
  PortListing<int> listing;
  listing.Replace(Direction::kInput, {{0, GetParam().reported}});
  std::wstring name;
  ASSERT_EQ(listing.Name(Direction::kInput, 0, name), kNoError);
  EXPECT_EQ(name, GetParam().listed);
}

// An undecodable byte becomes 0xDC00 plus its value, so C3 turns into DCC3. Valid UTF-8 never
// decodes to such a lone surrogate, so these names cannot collide with properly decoded ones.
INSTANTIATE_TEST_SUITE_P(
    Names, Utf8NameTest,
    testing::Values(NameCase{"Device", "ORSA70M/ORSA70MX", L"ORSA70M/ORSA70MX"},
                    NameCase{"UsbDuplexPort", "ORSA70M/ORSA70MX MIDI 1",
                             L"ORSA70M/ORSA70MX MIDI 1"},
                    NameCase{"TwoAndThreeBytes", "K\xC3\xA9\xE2\x82\xAC", L"K\u00E9\u20AC"},
                    NameCase{"FourBytes", "\xF0\x9F\x8E\xB9", std::wstring(L"\U0001F3B9")},
                    // Bytes that are not UTF-8 are kept, each apart, so that names that differ
                    // stay apart (two units are not one) and give back the system's bytes.
                    NameCase{"CutSequence", "bad\xC3", L"bad\xDCC3"},
                    NameCase{"StrayContinuation", "a\x80z", L"a\xDC80z"},
                    NameCase{"NotUtf8", "ORSA70M/\xff\xfe", L"ORSA70M/\xDCFF\xDCFE"},
                    NameCase{"NotUtf8Reversed", "ORSA70M/\xfe\xff", L"ORSA70M/\xDCFE\xDCFF"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.label; });

}  // namespace
}  // namespace orsa::platform::midi
