// Where run logs go, how they are made, and which of them are kept.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/RunLogs.h"

namespace orsa {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

TEST(RunLogFolder, IsTheStateHomeWhenAbsoluteElseTheHomesStateFolder) {
  struct Case {
    std::map<std::string, std::string> environment;
    fs::path folder;
  };
  const Case cases[] = {
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/orsa-updater"},
      {{{"XDG_STATE_HOME", "state"}, {"HOME", "/h"}}, "/h/.local/state/orsa-updater"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/h"}}, "/h/.local/state/orsa-updater"},
      {{{"HOME", "/h"}}, "/h/.local/state/orsa-updater"},
      {{{"HOME", "h"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const fs::path folder = RunLogFolder(
        [&](const char* name) -> const char* {
          const auto found = c.environment.find(name);
          return found == c.environment.end() ? nullptr : found->second.c_str();
        },
        error);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(error.empty(), !c.folder.empty()) << error;
  }
}

class RunLogsTest : public ::testing::Test {
 protected:
  RunLogsTest()
      : root_(fs::temp_directory_path() / ("orsa-run-logs-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~RunLogsTest() override { fs::remove_all(root_); }

  static fs::perms Permissions(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
  }
  static std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }
  static void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

  fs::path root_;
  // 2026-12-17 01:23:45.678 UTC.
  const system_clock::time_point started_ =
      system_clock::time_point(std::chrono::milliseconds(1797470625678));
};

TEST_F(RunLogsTest, MakesThePrivateFolderWithItsParentsAndAPrivateLogNamedByItsStart) {
  const fs::path folder = root_ / "state" / "orsa-updater";
  std::string error;
  const RunLog log = CreateRunLog(folder, "orsa-updater-cli", started_, error);
  ASSERT_TRUE(log.file) << error;
  EXPECT_EQ(log.path.parent_path(), folder);
  EXPECT_EQ(log.path.filename().string(),
            "orsa-updater-cli-20261217-012345-678-" + std::to_string(::getpid()) + ".log");
  EXPECT_EQ(Permissions(folder), fs::perms::owner_all);
  EXPECT_EQ(Permissions(root_ / "state"), fs::perms::owner_all);
  EXPECT_EQ(Permissions(log.path), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RunLogsTest, KeepsTheTenNewestOfBothProgramsAndLeavesEverythingElse) {
  // Twelve older logs, the two programs' interleaved in time.
  std::set<std::string> older;
  for (int i = 0; i < 12; ++i) {
    const std::string program = i % 2 == 0 ? "orsa-updater" : "orsa-updater-cli";
    older.insert(program + "-20261216-0000" + std::to_string(10 + i) + "-000-" +
                 std::to_string(100 - i) + ".log");
  }
  for (const std::string& name : older) Touch(root_ / name);
  const std::set<std::string> others = {"notes.txt", "orsa-updater-cli-latest.log",
                                        "orsa-updater-cli-20261201-000000-000-1.log.bak",
                                        "other-20261201-000000-000-1.log"};
  for (const std::string& name : others) Touch(root_ / name);
  // A folder named like a log is not one.
  fs::create_directory(root_ / "orsa-updater-20261101-000000-000-1.log");

  std::string error;
  const RunLog log = CreateRunLog(root_, "orsa-updater", started_, error);
  ASSERT_TRUE(log.file) << error;

  std::set<std::string> expected = others;
  expected.insert("orsa-updater-20261101-000000-000-1.log");
  expected.insert(log.path.filename().string());
  // The nine newest of the older ones: all but the three from the earliest seconds.
  for (auto it = older.begin(); it != older.end(); ++it) {
    const std::string seconds = it->substr(it->find("-0000") + 5, 2);
    if (std::stoi(seconds) >= 13) expected.insert(*it);
  }
  EXPECT_EQ(Names(root_), expected);
}

// Another program still writes the oldest log: it stays, however many newer ones there are, and
// this run's own log is marked in use for the others in turn.
TEST_F(RunLogsTest, NeverRemovesALogInUse) {
  std::vector<RunLog> running;
  std::string error;
  for (int i = 0; i < 3; ++i) {
    running.push_back(
        CreateRunLog(root_, "orsa-updater-cli", started_ + std::chrono::seconds(i), error));
    ASSERT_TRUE(running.back().file) << error;
  }
  for (int i = 0; i < 12; ++i)
    Touch(root_ / ("orsa-updater-20300101-0000" + std::to_string(10 + i) + "-000-1.log"));
  const RunLog last =
      CreateRunLog(root_, "orsa-updater", started_ + std::chrono::hours(24 * 365 * 10), error);
  ASSERT_TRUE(last.file) << error;
  for (const RunLog& log : running) EXPECT_TRUE(fs::exists(log.path)) << log.path;
  EXPECT_EQ(Names(root_).size(), kKeptRunLogs + running.size());

  // Once closed, the oldest go at the next pruning.
  running.clear();
  const RunLog next =
      CreateRunLog(root_, "orsa-updater", started_ + std::chrono::hours(24 * 365 * 10 + 1), error);
  ASSERT_TRUE(next.file) << error;
  EXPECT_EQ(Names(root_).size(), kKeptRunLogs);
}

TEST_F(RunLogsTest, RefusesAFolderThatIsASymbolicLinkOrNotTheUsers) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, root_ / "linked");
  std::string error;
  EXPECT_FALSE(CreateRunLog(root_ / "linked", "orsa-updater-cli", started_, error).file);
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(elsewhere));

  Touch(root_ / "file");
  EXPECT_FALSE(CreateRunLog(root_ / "file", "orsa-updater-cli", started_, error).file);

  // Another user's folder can only be made by the superuser.
  if (::geteuid() != 0) return;
  const fs::path theirs = root_ / "theirs";
  fs::create_directory(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), 4321, 4321), 0);
  error.clear();
  EXPECT_FALSE(CreateRunLog(theirs, "orsa-updater-cli", started_, error).file);
  EXPECT_NE(error.find("another user"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(theirs));
}

}  // namespace
}  // namespace orsa
