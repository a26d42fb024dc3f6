// Recordings that orsa-devsim --replay refuses: it says where and ends with status 2 before it
// opens any port (the runs ask for JACK, and there is no server).

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/process/ChildProcess.h"
#include "tests/e2e/devsim/ReplayFiles.h"

namespace orsa::testing {
namespace {

// Runs the orsa-devsim program as a child process on recordings and options it must refuse, and
// checks both the exit status and the printed text. Each case starts from one well-formed
// recording, which a helper cuts short or alters in a single line, so that nothing else can cause
// the refusal. The parameterized test writes the case's lines to a file, or none, before it starts
// the child.
constexpr std::chrono::seconds kLimit{20};
constexpr int kRefused = 2;

const std::vector<std::string> kRecording = {
    "orsa-session\t1\tprogram=orsa-updater-cli test\tmodel=1",
    "0\t+\tORSA70M/ORSA70MX",
    "1000\t->\tORSA70M/ORSA70MX\tF0 43 7D 10 58 32 70 01 00 00 F7",
    "1500\t<-\tORSA70M/ORSA70MX\tF0 43 7D 60 4B 56 5A 31 00 F7",
    "2000\tend",
};

struct Refusal {
  const char* name;
  std::vector<std::string> lines;  // empty: no file at all
  std::string said;                // after "orsa-devsim: FILE"
};

// googletest finds this by argument-dependent lookup, so it has to stay in Refusal's namespace;
// otherwise a failing case is printed as raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

class ReplayRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(ReplayRefusalTest, NamesTheLineAndEndsWithTwo) {
  ReplayFiles files;
  const std::string file = files.Path("recording.session").string();
  if (!GetParam().lines.empty()) files.Write("recording.session", GetParam().lines);

  ChildProcess devsim(ORSA_DEVSIM, {"--api=jack", "--replay", file}, true);
  EXPECT_EQ(devsim.Wait(kLimit), kRefused) << devsim.Output();
  EXPECT_NE(devsim.Output().find("orsa-devsim: " + file + GetParam().said), std::string::npos)
      << devsim.Output();
}

std::vector<std::string> Without(size_t last) {
  return {kRecording.begin(), kRecording.begin() + static_cast<ptrdiff_t>(last)};
}

std::vector<std::string> WithSummaryFromDevice() {
  std::vector<std::string> lines = kRecording;
  lines[3] = "1500\t<-\tORSA70M/ORSA70MX\tblock=0 length=10 checksum=0000ABCD";
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayRefusalTest,
    ::testing::Values(Refusal{"CutOff", Without(4), ":4: "},
                      Refusal{"BlockSummaryFromTheDevice", WithSummaryFromDevice(),
                              ":4: a message from the device recorded as a block summary cannot "
                              "be sent"},
                      Refusal{"NoFile", {}, ": "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayOptions, ASpeedThatIsNotAFiniteNumberAboveZeroIsRefused) {
  for (const char* speed : {"0", "-1", "nan", "inf", "-inf", "fast"}) {
    ChildProcess devsim(ORSA_DEVSIM, {"--replay", "x.session", "--replay-speed", speed}, true);
    EXPECT_EQ(devsim.Wait(kLimit), kRefused) << speed << devsim.Output();
    // A missing file ends with the same status, and x.session is not written here, so only the
    // text shows that the speed was refused.
    EXPECT_NE(devsim.Output().find("finite number above 0"), std::string::npos) << devsim.Output();
  }
}

}  // namespace
}  // namespace orsa::testing
