// An update recorded by orsa-updater-cli against its built-in device, replayed by orsa-devsim over
// the tests' JACK server to the updater as a real device's side.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/common/jack/ServerCycle.h"
#include "tests/common/process/ChildProcess.h"
#include "tests/e2e/devsim/ReplayFiles.h"

namespace orsa::testing {
namespace {

using std::chrono::seconds;

constexpr seconds kUpdateBase{120};
// Asked of the test's server when needed: it runs only once the tests do.
seconds UpdateLimit() {
  return UpdateLimitOnJack(kUpdateBase);
}
constexpr seconds kShortLimit{20};
// A device message line, and Main's erase answered well and refused.
constexpr char kFromDevice[] = "\t<-\t";
constexpr char kToDevice[] = "\t->\t";
constexpr char kFirstBlock[] = "\tblock=0 ";
constexpr char kMainEraseDone[] = "F0 43 7D 10 58 32 70 50 00 00 F7";
constexpr char kMainEraseRefused[] = "F0 43 7D 10 58 32 70 50 00 01 F7";

auto Contains(const std::string& text) {
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

class ReplayOverJack : public ::testing::Test {
 protected:
  // The update of a model '1' on the updater's own simulated device, recorded.
  void Record() {
    ChildProcess cli(ORSA_UPDATER_CLI, {"--simulate=1", "--sim-profile", "instant", "--yes",
                                        "--record", files.Path("update.session").string()});
    ASSERT_EQ(cli.Wait(UpdateLimit()), 0) << cli.Output();
  }

  // orsa-devsim replays `recording` and the updater updates what it finds over JACK; returns the
  // exit statuses of the updater and of orsa-devsim, whose output is left in `devsimOutput`.
  std::pair<int, int> Replay(const std::string& recording) {
    ChildProcess devsim(ORSA_DEVSIM, {"--api=jack", "--replay", files.Path(recording).string()},
                        true);
    EXPECT_TRUE(devsim.ReadUntil(Contains("orsa-devsim: replaying"), kShortLimit))
        << devsim.Output();
    ChildProcess cli(ORSA_UPDATER_CLI, {"--midi-api", "jack", "--yes"});
    const int updater = cli.Wait(UpdateLimit());
    cliOutput = cli.Output();
    if (updater == -1)
      cliOutput += "orsa-updater-cli did not end; its threads:\n" + cli.ThreadStacks();
    const int replay = devsim.Wait(kShortLimit);
    devsimOutput = devsim.Output();
    if (replay == -1)
      devsimOutput += "orsa-devsim did not end; its threads:\n" + devsim.ThreadStacks();
    return {updater, replay};
  }

  ReplayFiles files;
  std::string cliOutput, devsimOutput;
};

TEST_F(ReplayOverJack, ARecordedUpdateReplaysWholeAndAChangedAnswerDivergesWhereTheHostDoes) {
  ASSERT_NO_FATAL_FAILURE(Record());

  EXPECT_EQ(Replay("update.session"), std::make_pair(0, 0)) << cliOutput << devsimOutput;
  EXPECT_NE(devsimOutput.find("orsa-devsim: replay complete ("), std::string::npos) << devsimOutput;

  // Main's erase refused: the updater gives up where the recording has it send the first block.
  std::vector<std::string> lines = files.Lines("update.session");
  size_t changed = 0;
  while (changed < lines.size() &&
         !(Contains(kFromDevice)(lines[changed]) && Contains(kMainEraseDone)(lines[changed]))) {
    ++changed;
  }
  ASSERT_LT(changed, lines.size());
  lines[changed].replace(lines[changed].find(kMainEraseDone), sizeof kMainEraseDone - 1,
                         kMainEraseRefused);
  files.Write("refused.session", lines);
  // The first block the recording sends after that answer; the device's own heartbeats may come
  // between.
  size_t firstBlock = changed + 1;
  while (firstBlock < lines.size() &&
         !(Contains(kToDevice)(lines[firstBlock]) && Contains(kFirstBlock)(lines[firstBlock]))) {
    ++firstBlock;
  }
  ASSERT_LT(firstBlock, lines.size());
  const size_t firstBlockLine = firstBlock + 1;  // 1-based

  EXPECT_EQ(Replay("refused.session"), std::make_pair(1, 1)) << cliOutput << devsimOutput;
  EXPECT_NE(cliOutput.find("(1010)"), std::string::npos) << cliOutput;
  const std::string where = files.Path("refused.session").string() + ":" +
                            std::to_string(firstBlockLine) + ": expected -> block=0 ";
  EXPECT_NE(devsimOutput.find("orsa-devsim: " + where), std::string::npos) << devsimOutput;
}

}  // namespace
}  // namespace orsa::testing
