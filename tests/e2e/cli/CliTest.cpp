// orsa-updater-cli as a process, on its built-in simulated device or with no device at all.

#include <gtest/gtest.h>
#include <signal.h>

#include "tests/e2e/cli/ChildProcess.h"

namespace orsa::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A whole update includes two fixed 10-second waits for the device's reboots.
constexpr seconds kUpdateLimit{120};
constexpr seconds kShortLimit{20};

auto Contains(const std::string& text) {
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

TEST(UpdaterCli, SimulatedUpdateWithYesCompletes) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--yes"});
  const int status = cli.Wait(kUpdateLimit);
  const std::string out = cli.Output();
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Main :  v1.00  ->  v1.10\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Sub  :  v1.10  ->  v1.10\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Update is completed.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("info: Update is successfully completed.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Elapsed: "), std::string::npos) << out;
}

TEST(UpdaterCli, CheckShowsTheVersionLinesAndSaysAnUpdateIsAvailable) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate=1", "--check", "--sim-profile", "instant"});
  EXPECT_EQ(cli.Wait(kShortLimit), 10) << cli.Output();
  EXPECT_EQ(cli.Lines(),
            (std::vector<std::string>{"Connect to ORSA70M/ORSA70MX.", "Connecting...",
                                      "DSP  :  v0.99  ->  v1.00", "Main :  v1.00  ->  v1.10",
                                      "Ready for update."}));
}

TEST(UpdaterCli, JsonCheckGivesOneObjectPerLine) {
  ChildProcess cli(ORSA_UPDATER_CLI,
                   {"--simulate", "--check", "--json", "--sim-profile", "instant"});
  EXPECT_EQ(cli.Wait(kShortLimit), 10);
  ASSERT_FALSE(cli.Lines().empty());
  for (const std::string& line : cli.Lines()) EXPECT_TRUE(IsJsonObject(line)) << line;
  EXPECT_EQ(cli.Lines().back(), R"({"type":"exit","status":10})");
  EXPECT_NE(cli.Output().find(R"({"type":"state","state":"ready","value":2})"), std::string::npos);
}

TEST(UpdaterCli, ListPortsShowsTheSimulatedDevicesPair) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--list-ports"});
  EXPECT_EQ(cli.Wait(kShortLimit), 0);
  EXPECT_EQ(cli.Lines(), (std::vector<std::string>{"MIDI inputs:", "  0: ORSA70M/ORSA70MX",
                                                   "MIDI outputs:", "  0: ORSA70M/ORSA70MX"}));
}

TEST(UpdaterCli, TraceShowsTheMessagesBothWaysInHex) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--check", "--trace"}, true);
  EXPECT_EQ(cli.Wait(kShortLimit), 10);
  // The version request to Main and the device's answer.
  EXPECT_TRUE(cli.ReadUntil(Contains(" ms  -> F0 43 7D 10 58 32 70 21 00 00 F7"), milliseconds(0)))
      << cli.Output();
  EXPECT_TRUE(cli.ReadUntil(Contains(" ms  <- F0 43 7D 10 58 32 70 61 00 64 F7"), milliseconds(0)))
      << cli.Output();
}

TEST(UpdaterCli, UsageErrorsEndWithTwo) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--bogus"},
                                        {"--simulate=3"},
                                        {"--sim-profile", "fast"},
                                        {"--check", "--yes"},
                                        {"--wait", "-1"}}) {
    ChildProcess cli(ORSA_UPDATER_CLI, args);
    EXPECT_EQ(cli.Wait(kShortLimit), 2) << args[0];
  }
  ChildProcess version(ORSA_UPDATER_CLI, {"--version"});
  EXPECT_EQ(version.Wait(kShortLimit), 0);
}

TEST(UpdaterCli, InterruptDuringTheRunWarnsFirstAndEndsOnTheSecond) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--yes"});
  ASSERT_TRUE(cli.ReadUntil(Contains("Rebooting..."), kShortLimit)) << cli.Output();
  cli.Signal(SIGINT);
  EXPECT_TRUE(cli.ReadUntil(Contains("update mode"), kShortLimit)) << cli.Output();
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Wait(kShortLimit), 130);
}

}  // namespace
}  // namespace orsa::testing
