/*
 * Checks the text and icon of the message boxes built for error and information codes. A
 * parameterized test runs a table of codes through ErrorBox with an all-zero refusal record, and
 * single tests cover the record's values, the information box and a text number outside the table.
 * The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/ErrorText.h"

namespace orsa {
namespace {

struct ErrorCase {
  int32_t code;
  const wchar_t* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << "code " << c.code;
}

class ErrorTextTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTextTest, ShowsTheCodesTextAndTheCodeInParentheses) {
  const ErrorCase& c = GetParam();
  BoxText box = ErrorBox(c.code, RefusalRecord{});
  EXPECT_EQ(box.text, c.text);
  EXPECT_EQ(box.icon, BoxIcon::kError);
}

// Codes without a text of their own, such as 999, 1019 and 0, fall back to "Unexpected Error." but
// keep their own number in parentheses. The three zeros after 1018 come from the empty record.
INSTANTIATE_TEST_SUITE_P(
    EveryCode, ErrorTextTest,
    ::testing::Values(
        ErrorCase{1000, L"MIDI Open Error. (1000)"},
        ErrorCase{1001, L"No Response to Heart Beat Request. (1001)"},
        ErrorCase{1002, L"No Response to Version Confirmation Request. (1002)"},
        ErrorCase{1003, L"No Response to Mode Confirmation or Mode Change Request. (1003)"},
        ErrorCase{1004, L"No Response to Mode Receive. (1004)"},
        ErrorCase{1005, L"No Response to Firmware Deletion Request. (1005)"},
        ErrorCase{1006, L"No Response to Send Bulk Dump. (1006)"},
        ErrorCase{1007, L"No Response to Checksum Confirmation Request. (1007)"},
        ErrorCase{1008, L"No Response to Checksum Request. (1008)"},
        ErrorCase{1009, L"Change Device Mode Error. (1009)"},
        ErrorCase{1010, L"Firmware Deletion Error. (1010)"},
        ErrorCase{1011, L"Firmware Writing Error. (1011)"},
        ErrorCase{1012, L"Firmware Info Error. (1012)"},
        ErrorCase{1013, L"MIDI Send Error. (1013)"},
        ErrorCase{1014, L"Firmware Version Error. (1014)"},
        ErrorCase{1015, L"Checksum Result Error. (1015)"},
        ErrorCase{1016, L"Model Unmatched. (1016)"}, ErrorCase{1017, L"Unexpected Error. (1017)"},
        ErrorCase{1018, L"Internal Error. (1018) 00 00 00"},
        ErrorCase{1020, L"The device is being updated by another updater. (1020)"},
        ErrorCase{1021,
                  L"The device cannot be told apart from another device of the same name. "
                  L"Choose it by its number in the device list. (1021)"},
        ErrorCase{-1000, L"Firmware Load Error. (-1000)"},
        ErrorCase{999, L"Unexpected Error. (999)"}, ErrorCase{1019, L"Unexpected Error. (1019)"},
        ErrorCase{0, L"Unexpected Error. (0)"}),
    [](const auto& info) {
      // Test names may not contain a minus sign, so -1000 becomes CodeMinus1000.
      int32_t code = info.param.code;
      return (code < 0 ? "CodeMinus" : "Code") + std::to_string(code < 0 ? -code : code);
    });

TEST(ErrorText, InternalErrorShowsAddressAndValuesOfTheRefusalInUpperCaseHex) {
  // The box leaves out the second value, 0x7F, and pads 0x0A to two digits.
  const RefusalRecord refusal = {0x72, 0x7F, 0x0A, 0xBC};
  EXPECT_EQ(ErrorBox(1018, refusal).text, L"Internal Error. (1018) 72 0A BC");
  // Only the internal error shows the record.
  EXPECT_EQ(ErrorBox(1011, refusal).text, L"Firmware Writing Error. (1011)");
}

TEST(ErrorText, InformationCodesShowTheirTextWithTheInformationIcon) {
  BoxText checksum = InformationBox(2000);
  EXPECT_EQ(checksum.text, L"Checksum Unmatched. (2000)");
  EXPECT_EQ(checksum.icon, BoxIcon::kInformation);
  // A code without its own text still gets the generic one and its number.
  BoxText other = InformationBox(2001);
  EXPECT_EQ(other.text, L"Unexpected Infomation. (2001)");
  EXPECT_EQ(other.icon, BoxIcon::kInformation);
}

TEST(ErrorText, TextNumberMissingFromTheTableFormatsAnEmptyText) {
  // The text number and the shown code are separate arguments: 9999 finds no text, and 5 is still
  // printed after the space.
  EXPECT_EQ(FormatErrorText(9999, 5, RefusalRecord{}), L" (5)");
}

}  // namespace
}  // namespace orsa
