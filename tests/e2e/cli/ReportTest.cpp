// The reports of orsa-updater-cli on their own, their output captured.

#include <gtest/gtest.h>

#include "app/cli/HelpLayout.h"
#include "app/cli/Report.h"
#include "platform/TextConversion.h"

namespace orsa::cli {
namespace {

ProgressLine LastProgressLine() {
  ProgressLine line;
  line.position = 100;
  line.percent = L"100%";
  line.elapsed = L"Elapsed: 0:31";
  line.remaining = L"Remaining: 0:00";
  line.labelsChanged = true;
  return line;
}

// On a terminal the progress line is redrawn in place, without a line end; a prompt written after
// it must not be appended to it.
TEST(TextReport, KeptProgressLineIsEndedAndStaysOnScreen) {
  const std::unique_ptr<IReport> report = CreateTextReport(true);
  ::testing::internal::CaptureStdout();
  report->Progress(LastProgressLine());
  report->KeepProgress();
  report->Note("after");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\r[########################]  100%  Elapsed: 0:31  Remaining: 0:00\n"
            "after\n");
}

// A box outside an update run: no progress line to end, and no empty line either.
TEST(TextReport, KeepingWithNoProgressLineWritesNothing) {
  const std::unique_ptr<IReport> report = CreateTextReport(true);
  ::testing::internal::CaptureStdout();
  report->KeepProgress();
  report->Progress(LastProgressLine());
  report->EndProgress();
  report->KeepProgress();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string blank(64, ' ');
  EXPECT_EQ(out,
            "\r[########################]  100%  Elapsed: 0:31  Remaining: 0:00\r" + blank + "\r");
}

// Redrawn and overwritten with a carriage return and spaces alone, no escape sequence (a console
// that ignores them shows them): a shorter line covers all of a longer one.
TEST(TextReport, ProgressLineIsRedrawnAndBlankedWithSpacesAlone) {
  const std::unique_ptr<IReport> report = CreateTextReport(true);
  ::testing::internal::CaptureStdout();
  ProgressLine line = LastProgressLine();
  line.component = L"Main";
  report->Progress(line);
  report->Note("Confirming...");
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string drawn = "Main [########################]  100%  Elapsed: 0:31  Remaining: 0:00";
  EXPECT_EQ(out,
            "\r" + drawn + "\r" + std::string(drawn.size(), ' ') + "\rConfirming...\n\r" + drawn);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST(TextReport, EmptyPortListsSaySoUnderEachHeading) {
  ::testing::internal::CaptureStdout();
  CreateTextReport(false)->Ports({}, {L"ORSA70M/ORSA70MX"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "MIDI inputs:\n  (none)\nMIDI outputs:\n  0: ORSA70M/ORSA70MX\n");
}

// --help's lines break at spaces within the width, never inside a word or a path, and a row of
// the exit-status table goes on under its text.
TEST(HelpLayout, LinesBreakAtSpacesWithinTheWidth) {
  const std::string table =
      "  6    the restarting device did not come back within --wait; it may be left in update "
      "mode";
  EXPECT_EQ(WrapLines(table, 41),
            "  6    the restarting device did not come\n"
            "       back within --wait; it may be left\n"
            "       in update mode");
  const std::string paragraph =
      "Every run keeps a log in %LOCALAPPDATA%\\orsa-updater, the newest 10 of them.\nShort.";
  EXPECT_EQ(WrapLines(paragraph, 30),
            "Every run keeps a log in\n%LOCALAPPDATA%\\orsa-updater,\nthe newest 10 of them.\n"
            "Short.");
  EXPECT_EQ(WrapLines(table, 200), table);
}

// Names come from the MIDI system, which takes any bytes: what would drive the terminal (a title,
// a cleared screen, a line of its own) or is not UTF-8 is shown as \xNN.
TEST(TextReport, NamesFromElsewhereReachTheTerminalEscaped) {
  const std::wstring title = platform::WideFromSystemText("ORSA70M/\x1b]0;owned\x07\x1b[2J");
  const std::wstring forged = platform::WideFromSystemText("a\n  1: ORSA70M/ORSA70MX");
  const std::wstring bytesA = platform::WideFromSystemText("ORSA70M/\xff\xfe");
  const std::wstring bytesB = platform::WideFromSystemText("ORSA70M/\xfe\xff");
  const std::unique_ptr<IReport> report = CreateTextReport(false);
  ::testing::internal::CaptureStdout();
  report->Ports({title, forged}, {bytesA, bytesB});
  ListedDevice device;
  device.number = 1;
  device.name = bytesA;
  device.input = L"unit:" + bytesA;
  device.output = L"unit:" + title;
  device.tried = L"heartbeat\u009b";
  report->Device(device);
  report->Status(L"Connect to " + forged + L".");
  report->Note("gone: \x1b[2J");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "MIDI inputs:\n"
            "  0: ORSA70M/\\x1B]0;owned\\x07\\x1B[2J\n"
            "  1: a\\x0A  1: ORSA70M/ORSA70MX\n"
            "MIDI outputs:\n"
            "  0: ORSA70M/\\xFF\\xFE\n"
            "  1: ORSA70M/\\xFE\\xFF\n"
            "1  ORSA70M/\\xFF\\xFE\n"
            "   ports: unit:ORSA70M/\\xFF\\xFE (input), unit:ORSA70M/\\x1B]0;owned\\x07\\x1B[2J "
            "(output)\n"
            "   did not answer: heartbeat\\x9B\n"
            "Connect to a\\x0A  1: ORSA70M/ORSA70MX.\n"
            "gone: \\x1B[2J\n");
}

TEST(JsonReport, VersionLineCarriesTheVersionsAsNumbersOrNullWhenNotKnown) {
  const std::unique_ptr<IReport> report = CreateJsonReport();
  ::testing::internal::CaptureStdout();
  report->VersionLine({0, L"Main", L"Main :  v1.00  ->  v1.10", 100, 110});
  report->VersionLine({2, L"Sub", L"Sub  :  v?.??  ->  v1.05", std::nullopt, 105});
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string tail1 =
      R"("component":0,"name":"Main","installed":1.00,"new":1.10,"text":"Main :  v1.00  ->  v1.10"})";
  const std::string tail2 =
      R"("component":2,"name":"Sub","installed":null,"new":1.05,"text":"Sub  :  v?.??  ->  v1.05"})";
  EXPECT_NE(out.find(tail1 + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(tail2 + "\n"), std::string::npos) << out;
  EXPECT_EQ(out.rfind(R"({"type":"version","ms":)", 0), 0u) << out;
}

// A unit that did not answer: no model, no components, and what was tried, in both reports.
TEST(DeviceListReport, AUnitThatDidNotAnswerSaysWhatWasTried) {
  ListedDevice unit;
  unit.number = 2;
  unit.name = L"ORSA70M/\"B\"";
  unit.input = L"unitB:in";
  unit.output = L"unitB-01:out";
  unit.tried = L"no heartbeat within 2 s";
  ::testing::internal::CaptureStdout();
  CreateJsonReport()->Device(unit);
  CreateTextReport(false)->Device(unit);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(R"("number":2,"name":"ORSA70M/\"B\"","input":"unitB:in",)"
                     R"("output":"unitB-01:out","inUse":false,"answered":false,"model":null,)"
                     R"("components":[],"tried":"no heartbeat within 2 s"})"
                     "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("2  ORSA70M/\"B\"\n"
                     "   ports: unitB:in (input), unitB-01:out (output)\n"
                     "   did not answer: no heartbeat within 2 s\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace orsa::cli
