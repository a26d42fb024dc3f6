// orsa-updater-cli on its built-in simulated device in surroundings that fail it: a trace that
// nobody reads, a disk that fills, a recording path that is no file, an output whose reader goes
// away. The update goes on to its end and its status, and what failed is said.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/DeviceLock.h"
#include "platform/session/SessionReader.h"
#include "tests/common/process/ChildProcess.h"
#include "tests/e2e/cli/StateHome.h"

namespace orsa::testing {
namespace {

// A whole update includes two fixed 10-second waits for the device's reboots.
constexpr std::chrono::seconds kWholeUpdateLimit{120};
constexpr std::chrono::seconds kRefusalLimit{20};
constexpr char kCompleted[] = "info: Update is successfully completed.";

bool Says(const ChildProcess& cli, const std::string& text) {
  return cli.Output().find(text) != std::string::npos;
}

// A folder of the test's own, removed with it.
class Surroundings : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("orsa-cli-surroundings-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path Path(const char* name) const { return folder_ / name; }

  std::filesystem::path folder_;
};

// Runs the program through the shell, which sets the scene first.
ChildProcess Shell(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-c", script, ORSA_UPDATER_CLI};
  all.insert(all.end(), args.begin(), args.end());
  return ChildProcess("/bin/bash", all, true);
}

// The trace goes into a FIFO that the test holds open and never reads: it fills within the
// first blocks, and the update, whose session it records, goes on regardless.
TEST_F(Surroundings, AnUpdateCompletesWhileItsTraceIsNeverRead) {
  ASSERT_EQ(::mkfifo(Path("trace").c_str(), 0600), 0);
  const int held = ::open(Path("trace").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ChildProcess cli = Shell(R"(exec "$0" "$@" 2>")" + Path("trace").string() + "\"",
                           {"--simulate", "--yes", "--trace", "--sim-profile", "instant"});
  const int status = cli.Wait(kWholeUpdateLimit);
  ::close(held);
  EXPECT_EQ(status, 0) << cli.Output();
  EXPECT_TRUE(Says(cli, kCompleted)) << cli.Output();
  // Said on standard output, since standard error is what is held up.
  EXPECT_TRUE(Says(cli, "events were dropped from the trace on standard error")) << cli.Output();
  EXPECT_TRUE(Says(cli, "Not all of the trace on standard error was written")) << cli.Output();
}

// Files may grow to 64 KB: the recording and the run log both run out of room in the middle of
// the update. The recording's failure fails the run; the log's only warns.
TEST_F(Surroundings, ARecordingThatRunsOutOfRoomIsSaidAndFailsTheRun) {
  const std::string record = Path("update.session").string();
  ChildProcess cli = Shell(
      R"(ulimit -f 64; trap '' XFSZ; exec "$0" "$@")",
      {"--simulate", "--yes", "--sim-profile", "instant", "--record", record, "--record-full"});
  EXPECT_EQ(cli.Wait(kWholeUpdateLimit), 1) << cli.Output();
  EXPECT_TRUE(Says(cli, kCompleted)) << cli.Output();
  EXPECT_TRUE(
      Says(cli, "orsa-updater-cli: Cannot write the recording " + record + ": File too large."))
      << cli.Output();
  EXPECT_LE(std::filesystem::file_size(record), 64u * 1024);
  // What was written is whole lines, read as a log cut short.
  EXPECT_NO_THROW(platform::session::ReadSessionFile(record, true));
}

TEST_F(Surroundings, ARecordingPathThatIsNoRegularFileIsRefusedUntouched) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(Path("folder"));
  for (const char* name : {"fifo", "folder"}) {
    SCOPED_TRACE(name);
    const std::string path = Path(name).string();
    ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate", "--check", "--record", path}, true);
    EXPECT_EQ(cli.Wait(kRefusalLimit), 2) << cli.Output();
    EXPECT_EQ(cli.Lines(), std::vector<std::string>{"--record: cannot write \"" + path +
                                                    "\": it is not a regular file"});
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0777, 0600u);
  }
}

// The reader of standard output stops after three lines, as `| head -n 3` does, with Main
// already on its way into update mode: the update still ends well, and its log with it.
TEST_F(Surroundings, AnUpdateGoesOnWhenTheReaderOfItsOutputGoesAway) {
  std::filesystem::remove_all(RunLogFolderOfChildren());
  ChildProcess cli = Shell(R"("$0" "$@" | head -n 3 >/dev/null; exit ${PIPESTATUS[0]})",
                           {"--simulate", "--yes", "--json", "--sim-profile", "instant"});
  EXPECT_EQ(cli.Wait(kWholeUpdateLimit), 0) << cli.Output();
  EXPECT_TRUE(Says(cli,
                   "orsa-updater-cli: standard output cannot be written (Broken pipe); the "
                   "run goes on without it."))
      << cli.Output();
  std::vector<std::filesystem::path> logs;
  for (const auto& entry : std::filesystem::directory_iterator(RunLogFolderOfChildren()))
    logs.push_back(entry.path());
  ASSERT_EQ(logs.size(), 1u);
  // Read in full, to its end line, with every block of the ORSA70MX's update in it.
  const platform::session::Session log = platform::session::ReadSessionFile(logs[0]);
  constexpr long kBlocks = 5267;
  EXPECT_GT(std::count_if(log.events.begin(), log.events.end(),
                          [](const auto& event) {
                            return event.kind == platform::session::EventKind::kToDevice;
                          }),
            kBlocks);
}

// Something that is not a lock file where the unit's lock goes: the unit cannot be claimed, so it
// is not used, and the line says why.
TEST_F(Surroundings, AUnitWhoseLockCannotBeTakenIsNotUsed) {
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  const std::filesystem::path lock =
      folder_ / (platform::DeviceLockName(L"ORSA70M/ORSA70MX\nORSA70M/ORSA70MX") + ".lock");
  std::filesystem::create_directory(lock);
  ChildProcess cli(ORSA_UPDATER_CLI_ON_STAND_IN_MIDI, {"--midi-api", "device", "--yes"}, true,
                   folder_);
  EXPECT_EQ(cli.Wait(kRefusalLimit), 5) << cli.Output();
  EXPECT_TRUE(Says(cli,
                   "orsa-updater-cli: the device \"ORSA70M/ORSA70MX\" (ORSA70M/ORSA70MX, "
                   "ORSA70M/ORSA70MX) cannot be claimed for this updater alone, so it is not "
                   "used: cannot open " +
                       lock.string() + ": Is a directory."))
      << cli.Output();
  EXPECT_FALSE(Says(cli, "Erasing")) << cli.Output();
}

}  // namespace
}  // namespace orsa::testing
