#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>

#include "platform/TextConversion.h"

namespace orsa::platform {
namespace {

constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// Well-formed text: each side converts to the other.
struct TextCase {
  const char* label;
  std::string utf8;
  std::wstring wide;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.label;
}

class TextConversionValid : public testing::TestWithParam<TextCase> {};

TEST_P(TextConversionValid, Utf8BecomesTheWideText) {
  EXPECT_EQ(WideFromUtf8(GetParam().utf8), GetParam().wide);
}

TEST_P(TextConversionValid, WideTextBecomesTheUtf8) {
  EXPECT_EQ(Utf8FromWide(GetParam().wide), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextConversionValid,
    testing::Values(
        TextCase{"Empty", "", L""},
        TextCase{"Ascii", "ORSA70M/ORSA70MX MIDI 1", L"ORSA70M/ORSA70MX MIDI 1"},
        TextCase{"EmbeddedNul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        TextCase{"TwoAndThreeBytes", "K\xC3\xA9\xE2\x82\xAC", L"K\u00E9\u20AC"},
        TextCase{"FourBytes", "\xF0\x9F\x8E\xB9", L"\U0001F3B9"},
        TextCase{"MixedWithNonBmp", "Piano \xF0\x9F\x8E\xB9 K\xC3\xA9",
                 L"Piano \U0001F3B9 K\u00E9"},
        // The first and last code point of each length, and those either side of the surrogates.
        TextCase{"BoundariesBelowTheSupplementaryPlanes",
                 "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
                 L"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF"},
        TextCase{"SupplementaryBoundaries", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                 L"\U00010000\U0010FFFF"},
        TextCase{"ReplacementCharacterItself", kReplacementUtf8, L"\uFFFD"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.label; });

// Malformed UTF-8: one U+FFFD for each maximal ill-formed subpart, and the byte that breaks a
// sequence off is read again as the start of the next.
class TextConversionMalformedUtf8 : public testing::TestWithParam<TextCase> {};

TEST_P(TextConversionMalformedUtf8, BecomesOneReplacementPerMaximalSubpart) {
  EXPECT_EQ(WideFromUtf8(GetParam().utf8), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextConversionMalformedUtf8,
    testing::Values(TextCase{"StrayContinuation", "a\x80z", L"a\uFFFDz"},
                    TextCase{"CutAtTheEnd", "bad\xC3", L"bad\uFFFD"},
                    TextCase{"CutFourByteSequence", "\xF0\x9F\x8Ez", L"\uFFFDz"},
                    TextCase{"CutByAnotherCharacter", "\xE2\x82\xC3\xA9", L"\uFFFD\u00E9"},
                    TextCase{"NeverALead", "\xC0\xC1\xF5\xFF", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    TextCase{"OverlongTwoBytes", "\xC0\xAF", L"\uFFFD\uFFFD"},
                    TextCase{"OverlongThreeBytes", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
                    TextCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    TextCase{"EncodedSurrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
                    TextCase{"EncodedSurrogatePair", "\xED\xA0\xBC\xED\xBE\xB9",
                             L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
                    TextCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80",
                             L"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    // The example of the Unicode standard's recommended practice.
                    TextCase{"StandardsExample",
                             "a\xF1\x80\x80\xE1\x80\xC2"
                             "b\x80"
                             "c\x80\xBF"
                             "d",
                             L"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.label; });

std::wstring Units(std::initializer_list<uint32_t> units) {
  std::wstring wide;
  for (uint32_t unit : units) wide.push_back(static_cast<wchar_t>(unit));
  return wide;
}

// Surrogates that are not a high one followed by a low one are malformed in either width.
class TextConversionMalformedWide : public testing::TestWithParam<TextCase> {};

TEST_P(TextConversionMalformedWide, BecomesOneReplacementPerUnit) {
  EXPECT_EQ(Utf8FromWide(GetParam().wide), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextConversionMalformedWide,
    testing::Values(TextCase{"LoneHigh", std::string(kReplacementUtf8) + "a", Units({0xD83C, 'a'})},
                    TextCase{"LoneHighAtTheEnd", std::string("a") + kReplacementUtf8,
                             Units({'a', 0xD83C})},
                    TextCase{"LoneLow", std::string("a") + kReplacementUtf8, Units({'a', 0xDFB9})},
                    TextCase{"LowBeforeHigh", std::string(kReplacementUtf8) + kReplacementUtf8,
                             Units({0xDFB9, 0xD83C})}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.label; });

TEST(TextConversionWidth, CharacterOutsideTheBasicPlaneIsOneSurrogatePairOrOneUnit) {
  const std::wstring wide = WideFromUtf8("\xF0\x9F\x8E\xB9");
  if constexpr (kWideIsUtf16) {
    EXPECT_EQ(wide, Units({0xD83C, 0xDFB9}));
  } else {
    EXPECT_EQ(wide, Units({0x1F3B9}));
  }
}

TEST(TextConversionWidth, UnitsThatAreNoCodePointBecomeReplacements) {
  if constexpr (kWideIsUtf16) {
    // A second high surrogate ends the first one's pair.
    EXPECT_EQ(Utf8FromWide(Units({0xD83C, 0xD83C, 0xDFB9})),
              std::string(kReplacementUtf8) + "\xF0\x9F\x8E\xB9");
  } else {
    // In UTF-32 a surrogate is malformed even in a pair; so are values past U+10FFFF, which
    // include those of a negative wchar_t.
    EXPECT_EQ(
        Utf8FromWide(Units({0xD83C, 0xDFB9, 0x110000, 0xFFFFFFFF})),
        std::string(kReplacementUtf8) + kReplacementUtf8 + kReplacementUtf8 + kReplacementUtf8);
  }
}

// The wide form of a code point, written out apart from the code under test.
std::wstring WideOf(uint32_t code) {
  if (kWideIsUtf16 && code >= 0x10000)
    return Units({0xD800 + ((code - 0x10000) >> 10), 0xDC00 + ((code - 0x10000) & 0x3FF)});
  return Units({code});
}

size_t Utf8LengthOf(uint32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

TEST(TextConversionRoundTrip, EveryCodePointComesBackUnchanged) {
  for (uint32_t code = 0; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code < 0xE000) continue;
    const std::wstring wide = WideOf(code);
    const std::string utf8 = Utf8FromWide(wide);
    ASSERT_EQ(utf8.size(), Utf8LengthOf(code)) << std::hex << code;
    ASSERT_EQ(WideFromUtf8(utf8), wide) << std::hex << code;
  }
}

// A MIDI system's names are bytes: whatever they are, the way back gives the very bytes, and two
// names that differ stay apart where UTF-8 decoding would make both the same replacement.
TEST(SystemText, KeepsTheBytesThatAreNotUtf8) {
  for (const std::string& bytes :
       {std::string("ORSA70M/ORSA70MX"), std::string("K\xC3\xA9 \xF0\x9F\x8E\xB9"),
        std::string("ORSA70M/\xff\xfe"), std::string("ORSA70M/\xfe\xff"),
        std::string("cut \xE2\x82"), std::string("\xED\xA0\x80 surrogate"),
        std::string("a\0b", 3)}) {
    EXPECT_EQ(SystemTextFromWide(WideFromSystemText(bytes)), bytes);
  }
  EXPECT_NE(WideFromSystemText("ORSA70M/\xff\xfe"), WideFromSystemText("ORSA70M/\xfe\xff"));
  EXPECT_EQ(WideFromSystemText("K\xC3\xA9"), WideFromUtf8("K\xC3\xA9"));
  // For display the kept bytes are replacement characters, as always.
  EXPECT_EQ(Utf8FromWide(WideFromSystemText("a\xff")), std::string("a") + kReplacementUtf8);
}

}  // namespace
}  // namespace orsa::platform
