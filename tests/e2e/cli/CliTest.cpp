// orsa-updater-cli as a process, on its built-in simulated device or with no device at all.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "platform/session/SessionReader.h"
#include "tests/common/jack/StalledServer.h"
#include "tests/common/process/ChildProcess.h"
#include "tests/e2e/cli/StateHome.h"

namespace orsa::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A whole update includes two fixed 10-second waits for the device's reboots.
constexpr seconds kUpdateLimit{120};
// For every run that does not go through a whole update; it is a limit against hanging, not an
// expected duration.
constexpr seconds kShortLimit{20};
// The name of the simulated device's ports, which recorded messages must carry to count as its
// traffic.
constexpr char kSimulatedPort[] = "ORSA70M/ORSA70MX";

// The returned predicate holds its own copy of the text, so it stays valid after a temporary
// argument is gone.
auto Contains(const std::string& text) {
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

// Goes through the full update with the device's normal timing, hence the long limit. Sub already
// has the new version and is still listed, as v1.10 to v1.10.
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

// Status 10 stands for an available update, so a script can tell it from 0. The lines are compared
// as a whole, which also fixes their order and rules out extra output; a model 1 device has no Sub
// line.
TEST(UpdaterCli, CheckShowsTheVersionLinesAndSaysAnUpdateIsAvailable) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate=1", "--check", "--sim-profile", "instant"});
  EXPECT_EQ(cli.Wait(kShortLimit), 10) << cli.Output();
  EXPECT_EQ(cli.Lines(),
            (std::vector<std::string>{"Connect to ORSA70M/ORSA70MX.", "Connecting...",
                                      "DSP  :  v0.99  ->  v1.00", "Main :  v1.00  ->  v1.10",
                                      "Ready for update."}));
}

TEST(UpdaterCli, JsonCheckGivesOneTimedObjectPerLineAndTheVersionsAsNumbers) {
  ChildProcess cli(ORSA_UPDATER_CLI,
                   {"--simulate", "--check", "--json", "--sim-profile", "instant"});
  EXPECT_EQ(cli.Wait(kShortLimit), 10);
  ASSERT_FALSE(cli.Lines().empty());
  // Each object has to start with its type and then its time. The time differs from run to run, so
  // it is checked here for form only and removed before the lines are compared.
  static const std::regex kTypeAndTime(R"(^\{"type":"[a-z]+","ms":[0-9]+,.*)");
  std::vector<std::string> untimed;
  for (const std::string& line : cli.Lines()) {
    EXPECT_TRUE(IsJsonObject(line)) << line;
    EXPECT_TRUE(std::regex_match(line, kTypeAndTime)) << line;
    untimed.push_back(WithoutTimestamp(line));
  }
  // The last object repeats the exit status of the process, so a reader of the output alone learns
  // the result.
  EXPECT_EQ(untimed.back(), R"({"type":"exit","status":10})");
  const auto has = [&](const std::string& line) {
    return std::find(untimed.begin(), untimed.end(), line) != untimed.end();
  };
  EXPECT_TRUE(has(R"({"type":"state","state":"ready","value":2})")) << cli.Output();
  // The comparison is by text, so the versions must keep two decimals: 1.00 and not 1 or 1.0.
  EXPECT_TRUE(has(R"({"type":"version","component":0,"name":"Main","installed":1.00,"new":1.10,)"
                  R"("text":"Main :  v1.00  ->  v1.10"})"))
      << cli.Output();
  EXPECT_TRUE(has(R"({"type":"version","component":1,"name":"DSP","installed":0.99,"new":1.00,)"
                  R"("text":"DSP  :  v0.99  ->  v1.00"})"))
      << cli.Output();
}

// The device answers its handshake and version requests after more than the wait: the wait is
// for finding its ports.
TEST(UpdaterCli, WaitBoundsTheSearchForThePortsNotTheAnswers) {
  // No instant profile here, since the device has to answer at its usual pace for the answers to
  // outlast the 0.3 seconds.
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--check", "--wait", "0.3"});
  EXPECT_EQ(cli.Wait(kShortLimit), 10) << cli.Output();
  EXPECT_EQ(cli.Lines().back(), "Ready for update.") << cli.Output();
}

// A wait of 0 still looks once: the device that is there is found, every time.
TEST(UpdaterCli, WaitOfZeroFindsTheDeviceThatIsThere) {
  // Repeated because a search that gives up too early might still succeed in a single run.
  for (int run = 0; run < 5; ++run) {
    ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--check", "--wait", "0"});
    EXPECT_EQ(cli.Wait(kShortLimit), 10) << "run " << run << ":\n" << cli.Output();
  }
}

// Terminal updaters share no program-wide lock: each holds only the device it works on.
TEST(UpdaterCli, ASecondTerminalUpdaterRunsBesideTheFirst) {
  // The process number in the name keeps test programs running at the same time out of each
  // other's folder.
  const std::filesystem::path shared =
      std::filesystem::temp_directory_path() / ("orsa-cli-shared-" + std::to_string(::getpid()));
  {
    // The inner block ends both children before their shared folder is removed.
    ChildProcess first(ORSA_UPDATER_CLI_ON_STAND_IN_MIDI, {"--midi-api", "stalled"}, true, shared);
    // Once this line has appeared the first updater is known to be stuck in its call, so the
    // second one really runs beside it.
    ASSERT_TRUE(first.ReadUntil(Contains("a call blocks"), kShortLimit)) << first.Output();
    ChildProcess second(ORSA_UPDATER_CLI, {"--simulate", "--check"}, true, shared);
    EXPECT_EQ(second.Wait(kShortLimit), 10) << second.Output();
  }
  std::filesystem::remove_all(shared);
}

// A JACK server that stops answering is said while the search stays in it, once; --wait still
// ends the run.
TEST(UpdaterCli, AJackServerThatDoesNotAnswerIsSaidAndTheWaitStillEndsTheRun) {
  StalledServer server;
  ASSERT_TRUE(server.Ready());
  ChildProcess cli(ORSA_UPDATER_CLI, {"--midi-api", "jack", "--json", "--wait", "7"});
  // Status 4 here is the end of a search that found no device within the 7 seconds, in contrast to
  // the 10 of a completed check.
  EXPECT_EQ(cli.Wait(kShortLimit), 4) << cli.Output();
  const auto& lines = cli.Lines();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& line) {
                      // The timestamp is removed so that a repeated notice would match as well and
                      // push the count above 1.
                      return WithoutTimestamp(line) ==
                             R"({"type":"message","text":"The JACK server does not answer."})";
                    }),
      1)
      << cli.Output();
}

TEST(UpdaterCli, WithoutATerminalToAskItSaysSoAndHowToUpdate) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--sim-profile", "instant"});
  // Having nobody to ask is not a failure: the status is 0, and the last line tells that nothing
  // was updated.
  EXPECT_EQ(cli.Wait(kShortLimit), 0);
  EXPECT_EQ(cli.Lines().back(),
            "Not updated: the input is not a terminal, so the updater could not ask. --yes "
            "updates without asking.")
      << cli.Output();
}

TEST(UpdaterCli, WrongWaitIsExplainedInWords) {
  // Each value is wrong in its own way: -1 lies below the range, 86401 one above it, abc is no
  // number, and 1e999 is too large for a double. A nan compares false with both bounds, so a test
  // for too small or too large would let it through.
  for (const char* value : {"-1", "abc", "1e999", "nan", "86401"}) {
    ChildProcess cli(ORSA_UPDATER_CLI, {"--wait", value}, true);
    EXPECT_EQ(cli.Wait(kShortLimit), 2) << value;
    ASSERT_FALSE(cli.Lines().empty()) << value;
    EXPECT_EQ(cli.Lines().front(), std::string("--wait: expected a number of seconds from 0 to "
                                               "86400, such as 30 or 0.5, not \"") +
                                       value + "\"");
  }
}

// The statuses are part of what scripts rely on, so the help has to document them; one entry is
// checked word for word.
TEST(UpdaterCli, HelpListsTheExitStatuses) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--help"});
  EXPECT_EQ(cli.Wait(kShortLimit), 0);
  const std::string out = cli.Output();
  EXPECT_NE(out.find("Exit statuses:"), std::string::npos) << out;
  EXPECT_NE(out.find("  6    the restarting device did not come back within --wait"),
            std::string::npos)
      << out;
}

TEST(UpdaterCli, ListPortsShowsTheSimulatedDevicesPair) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--list-ports"});
  EXPECT_EQ(cli.Wait(kShortLimit), 0);
  EXPECT_EQ(cli.Lines(), (std::vector<std::string>{"MIDI inputs:", "  0: ORSA70M/ORSA70MX",
                                                   "MIDI outputs:", "  0: ORSA70M/ORSA70MX"}));
}

// The session events among the lines of a program's output: the lines that read as one.
std::vector<platform::session::SessionEvent> SessionEvents(const std::vector<std::string>& lines) {
  // Program output and session lines may be mixed, so a line that ParseEvent rejects is skipped
  // rather than treated as an error. The parser is given line numbers counted from 1.
  std::vector<platform::session::SessionEvent> events;
  for (size_t i = 0; i < lines.size(); ++i) {
    try {
      events.push_back(platform::session::ParseEvent(lines[i], i + 1));
    } catch (const platform::session::SessionError&) {
    }
  }
  return events;
}

// True if the simulated device's port carried exactly these bytes in the given direction.
bool HasMessage(const std::vector<platform::session::SessionEvent>& events, bool toDevice,
                const std::string& hex) {
  return std::any_of(events.begin(), events.end(), [&](const auto& event) {
    // IsMessage has to be asked first: with `toDevice` false, an event such as the end of the
    // session would otherwise pass the comparison of directions.
    return event.IsMessage() &&
           (event.kind == platform::session::EventKind::kToDevice) == toDevice &&
           event.port == kSimulatedPort && platform::session::HexBytes(event.bytes) == hex;
  });
}

std::vector<std::filesystem::path> RunLogs() {
  std::vector<std::filesystem::path> logs;
  // A directory_iterator throws on a missing folder, and a missing folder simply means that no log
  // was kept.
  if (!std::filesystem::exists(RunLogFolderOfChildren())) return logs;
  for (const auto& entry : std::filesystem::directory_iterator(RunLogFolderOfChildren()))
    logs.push_back(entry.path());
  return logs;
}

TEST(UpdaterCli, TraceShowsTheSessionOnStandardError) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--check", "--trace"}, true);
  EXPECT_EQ(cli.Wait(kShortLimit), 10);
  const std::vector<std::string>& lines = cli.Lines();
  const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    // Searching backwards from position 0 can match only there, so this tests for a prefix.
    return line.rfind(platform::session::kFormatMagic, 0) == 0;
  });
  // Has to stop the test on failure, because the header is dereferenced next.
  ASSERT_NE(header, lines.end()) << cli.Output();
  // Without a number, --simulate gives a model 2 device.
  EXPECT_EQ(platform::session::ParseHeader(*header).model, "2");
  const auto events = SessionEvents(std::vector<std::string>(header + 1, lines.end()));
  // The version request to Main and the device's answer.
  EXPECT_TRUE(HasMessage(events, true, "F0 43 7D 10 58 32 70 21 00 00 F7")) << cli.Output();
  // The answer repeats the request up to 70, then has 61 in place of 21 and ends in the version:
  // hexadecimal 64 is 100, shown elsewhere as v1.00.
  EXPECT_TRUE(HasMessage(events, false, "F0 43 7D 10 58 32 70 61 00 64 F7")) << cli.Output();
  ASSERT_FALSE(events.empty());
  // A closing event shows that the trace was finished properly and not cut off when the program
  // ended.
  EXPECT_EQ(events.back().kind, platform::session::EventKind::kEnd) << cli.Output();
}

TEST(UpdaterCli, RecordWritesTheSessionToAFileAndTheRunKeepsItsLog) {
  const std::filesystem::path record =
      std::filesystem::temp_directory_path() / ("orsa-cli-record-" + std::to_string(::getpid()));
  // Logs left by earlier tests are removed, so the single log expected below can only come from
  // this run.
  std::filesystem::remove_all(RunLogFolderOfChildren());
  {
    ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate=1", "--check", "--record", record.string()});
    EXPECT_EQ(cli.Wait(kShortLimit), 10) << cli.Output();
  }
  const platform::session::Session session = platform::session::ReadSessionFile(record);
  EXPECT_EQ(session.header.program.rfind("orsa-updater-cli ", 0), 0u) << session.header.program;
  EXPECT_EQ(session.header.model, "1");
  EXPECT_TRUE(HasMessage(session.events, true, "F0 43 7D 10 58 32 70 21 00 00 F7"));
  // The permissions are compared exactly: the owner may read and write, and nobody else has any
  // access.
  EXPECT_EQ((std::filesystem::status(record).permissions() & std::filesystem::perms::mask),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  const std::vector<std::filesystem::path> logs = RunLogs();
  ASSERT_EQ(logs.size(), 1u);
  // The log kept by default and the requested recording must hold the same number of events.
  EXPECT_EQ(platform::session::ReadSessionFile(logs[0]).events.size(), session.events.size());
  // The removal also matters for the case below: with a regular file still at this path, opening
  // something beneath it would fail with "Not a directory" instead of the expected message.
  std::filesystem::remove(record);

  // A file that cannot be written is a wrong command line: nothing runs, and no log is kept.
  std::filesystem::remove_all(RunLogFolderOfChildren());
  const std::string unwritable = (record / "missing" / "file").string();
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--check", "--record", unwritable}, true);
  EXPECT_EQ(cli.Wait(kShortLimit), 2);
  EXPECT_EQ(cli.Lines(), std::vector<std::string>{"--record: cannot write \"" + unwritable +
                                                  "\": No such file or directory"});
  EXPECT_TRUE(RunLogs().empty());
}

TEST(UpdaterCli, UsageErrorsEndWithTwo) {
  // The first entry spells out its type so that the type of the whole list can be deduced. --check
  // and --yes are each valid alone and wrong only together.
  for (std::vector<std::string> args : {std::vector<std::string>{"--bogus"},
                                        {"--simulate=3"},
                                        {"--sim-profile", "fast"},
                                        {"--check", "--yes"},
                                        {"--wait", "-1"},
                                        {"--record-full"}}) {
    ChildProcess cli(ORSA_UPDATER_CLI, args);
    EXPECT_EQ(cli.Wait(kShortLimit), 2) << args[0];
  }
  // The counterpart: a correct option that only prints something ends with 0.
  ChildProcess version(ORSA_UPDATER_CLI, {"--version"});
  EXPECT_EQ(version.Wait(kShortLimit), 0);
}

TEST(UpdaterCli, InterruptDuringTheRunWarnsFirstAndEndsOnTheSecond) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--yes"});
  // The interrupt must arrive while the update is under way, and this line proves that it is.
  ASSERT_TRUE(cli.ReadUntil(Contains("Rebooting..."), kShortLimit)) << cli.Output();
  cli.Signal(SIGINT);
  // Waiting for the warning keeps the two interrupts apart: a second SIGINT sent while the first
  // is still pending would merge with it and be lost.
  EXPECT_TRUE(cli.ReadUntil(Contains("update mode"), kShortLimit)) << cli.Output();
  cli.Signal(SIGINT);
  // 130 is the shell's convention for a program ended by an interrupt: 128 plus 2, the number of
  // SIGINT.
  EXPECT_EQ(cli.Wait(kShortLimit), 130);
  const std::vector<std::string>& lines = cli.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Stopped by the user during the update. The device may be left in update "
                      "mode; running the updater again completes the update."),
            lines.end())
      << cli.Output();
  // Stopping at the user's request must not be reported as an error.
  EXPECT_EQ(cli.Output().find("error:"), std::string::npos) << cli.Output();
}

}  // namespace
}  // namespace orsa::testing
