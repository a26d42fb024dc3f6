// How orsa-updater-cli ends, run as a process on stand-in MIDI systems (StandInMidi.cpp): on every
// path the report's exit line comes last, the MIDI clients are closed after it, and the process
// ends with its status even while a call into the MIDI system never returns.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "tests/common/process/ChildProcess.h"
#include "tests/e2e/cli/StateHome.h"

namespace orsa::testing {
namespace {

// Generous: the program ends within a few seconds even when the MIDI system never answers.
constexpr std::chrono::seconds kExitLimit{60};

constexpr char kClosed[] = "stand-in MIDI: closed for the exit";
constexpr char kCallBlocks[] = "stand-in MIDI: a call blocks";
constexpr char kLogNote[] = R"({"type":"message","text":"The session log is in )";
constexpr char kStoppedDuringTheUpdate[] =
    "Stopped by the user during the update. The device may be left in update mode; running the "
    "updater again completes the update.";

struct ExitCase {
  std::string name;
  std::vector<std::string> args;
  // One Ctrl+C after each of these lines.
  std::vector<std::string> interruptAfter;
  int status;
  // The report's last message before the exit line, when it matters.
  std::string lastNote;
  // The stop request sent after each line of interruptAfter.
  int signal = SIGINT;
};

void PrintTo(const ExitCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgramExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ProgramExitTest, EndsWithItsStatusAndClosesTheMidiClientsAfterTheExitLine) {
  const ExitCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.push_back("--json");
  ChildProcess cli(ORSA_UPDATER_CLI_ON_STAND_IN_MIDI, args, true);
  for (const std::string& line : c.interruptAfter) {
    ASSERT_TRUE(
        cli.ReadUntil([&](const std::string& l) { return l.find(line) != l.npos; }, kExitLimit))
        << cli.Output();
    cli.Signal(c.signal);
  }
  ASSERT_EQ(cli.Wait(kExitLimit), c.status) << cli.Output();

  std::vector<std::string> lines;
  for (const std::string& line : cli.Lines()) lines.push_back(WithoutTimestamp(line));
  const std::string exitLine = R"({"type":"exit","status":)" + std::to_string(c.status) + "}";
  const auto exit = std::find(lines.begin(), lines.end(), exitLine);
  ASSERT_NE(exit, lines.end()) << cli.Output();
  EXPECT_NE(std::find(exit, lines.end(), kClosed), lines.end()) << cli.Output();
  // Nothing of the report's follows its exit line; the stand-in's own lines may.
  EXPECT_TRUE(std::all_of(exit + 1, lines.end(), [](const std::string& l) {
    return l.rfind("stand-in MIDI: ", 0) == 0;
  })) << cli.Output();
  // Every case ends without an error box: its end is said in a message of its own.
  EXPECT_TRUE(std::none_of(lines.begin(), exit, [](const std::string& l) {
    return l.rfind(R"({"type":"box","icon":"error")", 0) == 0;
  })) << cli.Output();
  // On a stalled MIDI system, the case's premise: a call into it was still blocked at the end.
  const bool stalled = std::any_of(c.args.begin(), c.args.end(), [](const std::string& arg) {
    return arg.rfind("stalled", 0) == 0;
  });
  if (stalled) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), kCallBlocks), lines.end()) << cli.Output();
  }
  // A run that ends in an error says where its log is, once, last before the exit line; a run
  // that ends well, and a listing of the ports, which keeps no log, say nothing of it.
  const bool listing = std::find(c.args.begin(), c.args.end(), "--list-ports") != c.args.end();
  const bool error = c.status != 0 && c.status != 10;
  const auto logNotes = std::count_if(
      lines.begin(), exit, [](const std::string& l) { return l.rfind(kLogNote, 0) == 0; });
  EXPECT_EQ(logNotes, error && !listing ? 1 : 0) << cli.Output();
  if (logNotes == 1) {
    const std::string& note = *(exit - 1);
    ASSERT_EQ(note.rfind(kLogNote, 0), 0u) << cli.Output();
    const std::filesystem::path log(
        note.substr(sizeof kLogNote - 1, note.size() - sizeof kLogNote - 1));
    EXPECT_EQ(log.parent_path(), RunLogFolderOfChildren()) << note;
    EXPECT_TRUE(std::filesystem::is_regular_file(log)) << note;
  }
  if (!c.lastNote.empty()) {
    const auto note = std::find_if(std::make_reverse_iterator(exit), lines.rend(), [](auto& l) {
      return l.rfind(R"({"type":"message",)", 0) == 0 && l.rfind(kLogNote, 0) != 0;
    });
    ASSERT_NE(note, lines.rend()) << cli.Output();
    EXPECT_EQ(*note, R"({"type":"message","text":")" + c.lastNote + R"("})") << cli.Output();
  }
}

INSTANTIATE_TEST_SUITE_P(
    UpdaterCli, ProgramExitTest,
    ::testing::Values(
        ExitCase{"CheckOnADevice", {"--midi-api", "device", "--check"}, {}, 10, ""},
        ExitCase{"ListPorts", {"--midi-api", "device", "--list-ports"}, {}, 0, ""},
        ExitCase{"TracedCheck", {"--midi-api", "device", "--check", "--trace"}, {}, 10, ""},
        ExitCase{"WaitRunsOutWhileTheSearchIsStuckInTheMidiSystem",
                 {"--midi-api", "stalled", "--wait", "1"},
                 {},
                 4,
                 ""},
        ExitCase{"WaitRunsOutWhileClosingTheClientsIsStuckToo",
                 {"--midi-api", "stalled-close", "--wait", "1"},
                 {},
                 4,
                 ""},
        ExitCase{"InterruptWhileTheSearchIsStuckInTheMidiSystem",
                 {"--midi-api", "stalled"},
                 {kCallBlocks},
                 130,
                 "Interrupted."},
        ExitCase{"InterruptWhileTheListingIsStuckInTheMidiSystem",
                 {"--midi-api", "stalled", "--list-ports"},
                 {kCallBlocks},
                 130,
                 "Interrupted."},
        ExitCase{"SecondInterruptDuringTheUpdate",
                 {"--midi-api", "device", "--yes"},
                 {"Rebooting...", "update mode"},
                 130,
                 kStoppedDuringTheUpdate},
        // The other ways a terminal program is asked to stop are stop requests as well.
        ExitCase{"SecondTerminationRequestDuringTheUpdate",
                 {"--midi-api", "device", "--yes"},
                 {"Rebooting...", "update mode"},
                 143,
                 "Stopped by a signal during the update. The device may be left in update mode; "
                 "running the updater again completes the update.",
                 SIGTERM},
        ExitCase{"HangUpWhileTheSearchIsStuckInTheMidiSystem",
                 {"--midi-api", "stalled"},
                 {kCallBlocks},
                 129,
                 "Stopped by a signal.",
                 SIGHUP},
        ExitCase{"RestartingDeviceStaysAwayLongerThanTheWait",
                 {"--midi-api", "device-gone", "--yes", "--wait", "1"},
                 {},
                 6,
                 "The device did not come back from its restart in time. It may be left in "
                 "update mode; running the updater again completes the update."}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orsa::testing
