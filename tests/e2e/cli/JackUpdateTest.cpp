// orsa-devsim and orsa-updater-cli as separate processes over the tests' JACK server.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/common/jack/ServerCycle.h"
#include "tests/common/process/ChildProcess.h"

namespace orsa::testing {
namespace {

using std::chrono::seconds;

constexpr seconds kUpdateBase{120};
// Asked of the test's server when needed: it runs only once the tests do.
seconds UpdateLimit() {
  return UpdateLimitOnJack(kUpdateBase);
}
constexpr seconds kShortLimit{20};

auto Contains(const std::string& text) {
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

// A simulated device on its own JACK client, until the test ends.
class JackDevice {
 public:
  explicit JackDevice(std::vector<std::string> args) {
    args.insert(args.end(), {"--api", "jack", "--profile", "fast"});
    process_ = std::make_unique<ChildProcess>(ORSA_DEVSIM, args);
    ready_ = process_->ReadUntil(Contains("orsa-devsim: model"), kShortLimit).has_value();
  }
  ~JackDevice() {
    process_->Signal(SIGTERM);
    process_->Wait(kShortLimit);
  }
  bool Ready() const { return ready_; }

 private:
  std::unique_ptr<ChildProcess> process_;
  bool ready_ = false;
};

TEST(UpdaterCliOverJack, ModelOneUpdateCompletes) {
  JackDevice device({"--model", "1"});
  ASSERT_TRUE(device.Ready());
  ChildProcess cli(ORSA_UPDATER_CLI, {"--midi-api", "jack", "--yes", "--json"});
  const int status = cli.Wait(UpdateLimit());
  EXPECT_EQ(status, 0) << cli.Output();
  std::string out;
  for (const std::string& line : cli.Lines()) {
    EXPECT_TRUE(IsJsonObject(line)) << line;
    out += WithoutTimestamp(line) + "\n";
  }
  EXPECT_NE(out.find(R"("text":"DSP  :  v1.00  ->  v1.00")"), std::string::npos) << out;
  EXPECT_EQ(out.find(R"("text":"Sub)"), std::string::npos) << out;
  EXPECT_NE(
      out.find(R"({"type":"box","icon":"information","text":"Update is successfully completed."})"),
      std::string::npos)
      << out;
  ASSERT_FALSE(cli.Lines().empty());
  EXPECT_EQ(WithoutTimestamp(cli.Lines().back()), R"({"type":"exit","status":0})");
}

// The trace goes into a FIFO that is held open and never read, through a whole update: what the
// updater's MIDI input records never waits on it, the update completes, and meanwhile the server
// goes on serving another program.
TEST(UpdaterCliOverJack, AnUpdateCompletesWhileItsTraceIsNeverRead) {
  const std::filesystem::path fifo =
      std::filesystem::temp_directory_path() / ("orsa-held-trace-" + std::to_string(::getpid()));
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int held = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  JackDevice device({"--model", "1"});
  ASSERT_TRUE(device.Ready());
  ChildProcess cli("/bin/bash", {"-c", R"(exec "$0" "$@" 2>")" + fifo.string() + "\"",
                                 ORSA_UPDATER_CLI, "--midi-api", "jack", "--yes", "--trace"});
  // Well into the blocks, with the FIFO long since full.
  const auto intoTheBlocks = [](const std::string& line) {
    const size_t percent = line.find('%');
    if (percent == std::string::npos || percent < 2) return false;
    const size_t digits = line.find_last_not_of("0123456789", percent - 1) + 1;
    return digits < percent && std::stoi(line.substr(digits, percent - digits)) >= 20;
  };
  EXPECT_TRUE(cli.ReadUntil(intoTheBlocks, UpdateLimit())) << cli.Output();
  ChildProcess other(ORSA_UPDATER_CLI, {"--midi-api", "jack", "--list-ports"});
  EXPECT_EQ(other.Wait(kShortLimit), 0) << other.Output();
  EXPECT_NE(other.Output().find("ORSA70M/ORSA70MX"), std::string::npos) << other.Output();

  const int status = cli.Wait(UpdateLimit());
  ::close(held);
  std::filesystem::remove(fifo);
  EXPECT_EQ(status, 0) << cli.Output();
  EXPECT_NE(cli.Output().find("info: Update is successfully completed."), std::string::npos)
      << cli.Output();
  EXPECT_NE(cli.Output().find("events were dropped from the trace on standard error"),
            std::string::npos)
      << cli.Output();
}

TEST(UpdaterCliOverJack, RefusedEraseEndsWithItsCode) {
  JackDevice device({"--model", "1", "--result", "main:erase:1"});
  ASSERT_TRUE(device.Ready());
  ChildProcess cli(ORSA_UPDATER_CLI, {"--midi-api", "jack", "--yes"});
  EXPECT_EQ(cli.Wait(UpdateLimit()), 1) << cli.Output();
  EXPECT_NE(cli.Output().find("error: Firmware Deletion Error. (1010)\n"), std::string::npos)
      << cli.Output();
}

TEST(UpdaterCliOverJack, NoDeviceWithinTheWaitEndsWithFour) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--midi-api", "jack", "--wait", "1"});
  EXPECT_EQ(cli.Wait(kShortLimit), 4) << cli.Output();
}

TEST(UpdaterCliOverJack, InterruptWhileSearchingEndsAtOnce) {
  ChildProcess cli(ORSA_UPDATER_CLI, {"--midi-api", "jack"});
  ASSERT_TRUE(cli.ReadUntil(Contains("Connecting..."), kShortLimit));
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Wait(seconds(2)), 130);
}

}  // namespace
}  // namespace orsa::testing
