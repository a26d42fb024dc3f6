/*
 * Pins the status texts to exact strings: versions, the version lines of the three components,
 * times and the timer labels. Numbers go in as hundredths or milliseconds, and special values
 * stand for an unknown version or a missing estimate.
 */
#include <gtest/gtest.h>

#include "app/StatusTexts.h"
#include "engine/FirmwareImageTable.h"

namespace orsa {
namespace {

TEST(VersionText, ShowsHundredthsOrQuestionMarks) {
  struct Case {
    int32_t version;
    const wchar_t* text;
  };
  // 0 and 0x3FFF both mean no known version. Their neighbours are ordinary numbers: 0x3FFE is
  // 16382 and prints as v163.82.
  for (const Case& c :
       {Case{0, L"v?.??"}, Case{0x3FFF, L"v?.??"}, Case{1, L"v0.01"}, Case{5, L"v0.05"},
        Case{50, L"v0.50"}, Case{123, L"v1.23"}, Case{299, L"v2.99"}, Case{1000, L"v10.00"},
        Case{0x3FFE, L"v163.82"}, Case{0xFFFF, L"v655.35"}})
    EXPECT_EQ(VersionText(c.version), c.text) << c.version;
}

TEST(VersionText, EveryVersionPrintsItsExactQuotient) {
  for (int32_t v = 1; v <= 0xFFFF; ++v) {
    if (v == 0x3FFF) continue;
    wchar_t expected[32];
    std::swprintf(expected, 32, L"v%d.%02d", v / 100, v % 100);
    ASSERT_EQ(VersionText(v), expected) << v;
  }
}

TEST(VersionLine, KindWithoutAnEmbeddedImageShowsQuestionMarks) {
  // With no image table the version on the right is unknown, while the left one still comes from
  // the argument.
  DestroyFirmwareImageTable();
  EXPECT_EQ(VersionLine(0, 100), L"Main :  v1.00  ->  v?.??");
  EXPECT_EQ(VersionLine(1, 0x3FFF), L"DSP  :  v?.??  ->  v?.??");
  EXPECT_EQ(VersionLine(2, 172), L"Sub  :  v1.72  ->  v?.??");
}

TEST(TimeText, SwitchesToHoursAtOneHour) {
  struct Case {
    int32_t ms;
    const wchar_t* text;
  };
  // Parts of a second are cut off, not rounded: 59999 ms is still 0:59.
  for (const Case& c : {Case{0, L"0:00"}, Case{999, L"0:00"}, Case{59999, L"0:59"},
                        Case{60000, L"1:00"}, Case{3599999, L"59:59"}, Case{3600000, L"1:00:00"},
                        Case{36000000, L"10:00:00"}, Case{360000000, L"100:00:00"}})
    EXPECT_EQ(TimeText(c.ms), c.text) << c.ms;
}

TEST(TimerLabels, ElapsedPercentAndRemaining) {
  EXPECT_EQ(ElapsedText(61000), L"Elapsed: 1:01");
  EXPECT_EQ(PercentText(0), L"0%");
  EXPECT_EQ(PercentText(100), L"100%");
  // A missing estimate gives no text at all, whereas 0 is a real estimate and is shown.
  EXPECT_FALSE(RemainingText(kNoRemainingTime).has_value());
  EXPECT_EQ(RemainingText(0), L"Remaining: 0:00");
  EXPECT_EQ(RemainingText(3600000), L"Remaining: 1:00:00");
}

}  // namespace
}  // namespace orsa
