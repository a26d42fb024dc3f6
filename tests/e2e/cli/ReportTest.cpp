// The reports of orsa-updater-cli on their own, their output captured.

#include <gtest/gtest.h>

#include "app/cli/Report.h"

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
            "\r\x1b[K[########################]  100%  Elapsed: 0:31  Remaining: 0:00\n"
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
  EXPECT_EQ(out,
            "\r\x1b[K[########################]  100%  Elapsed: 0:31  Remaining: 0:00\r\x1b[K");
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
