// Complete updates of both models through orsa-updater-cli against orsa-devsim, as separate
// processes over a real JACK server, while orsa-port-churn keeps registering and removing other
// MIDI ports and now and then a whole client, also while the device restarts. Every run must
// complete, every message must arrive once, the updater must never hear its own requests, and
// neither program may crash or hang. New runs start until the time is up; the seed fixes the
// models and the churn's choices, the timing stays the machine's.
//
// By hand, with a seed and a duration in seconds of your choice, from the build folder:
//   ORSA_STRESS_SEED=1234 ORSA_STRESS_SECONDS=60 ctest -R UpdateStress --output-on-failure
// or on a JACK server of your own (the executable starts none without the build's settings):
//   scripts/jack-server.sh start orsa-mine /tmp/orsa-mine
//   export JACK_DEFAULT_SERVER=orsa-mine JACK_NO_START_SERVER=1 ORSA_STRESS_SEED=1234
//   ORSA_STRESS_SECONDS=60 build/default/tests/e2e/stress/update_stress_jack_test
//   scripts/jack-server.sh stop orsa-mine /tmp/orsa-mine
// The seed is printed first; a failed run's whole logs stay in update-stress-logs/ of the
// working folder.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/common/jack/ServerCycle.h"
#include "tests/common/process/ChildProcess.h"
#include "tests/e2e/stress/ExchangeCheck.h"
#include "tests/e2e/stress/MessageLog.h"

namespace orsa::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Lines = std::vector<std::string>;

constexpr seconds kStartLimit{20};
constexpr seconds kStopLimit{20};
// Generous: a run takes about half a minute, most of it the updater's two 10-second waits for
// the device's restarts.
constexpr seconds kRunLimit{ORSA_STRESS_RUN_LIMIT_SECONDS};
constexpr milliseconds kLogPoll{50};

constexpr char kSeedVariable[] = "ORSA_STRESS_SEED";
constexpr char kSecondsVariable[] = "ORSA_STRESS_SECONDS";
constexpr char kCompleted[] = "Update is successfully completed.";
constexpr char kChurnReady[] = "port-churn: ready";
constexpr char kDeviceReady[] = "orsa-devsim: model";
constexpr char kDeviceStopped[] = "orsa-devsim: stopped";
constexpr char kLogFolder[] = "update-stress-logs";
// Where scripts/jack-server.sh keeps the server's output, in the state folder the build gives.
constexpr char kJackStateFolder[] = "ORSA_JACK_STATE_DIR";
constexpr char kJackServerLog[] = "jackd.log";
constexpr char kJackXrun[] = "XRun";
// The device's transcript goes to a file: it writes far more than a pipe holds while the test
// waits for the updater.
constexpr char kToLogFile[] = "log=$1; shift; exec \"$@\" >\"$log\" 2>&1";

constexpr size_t kContextLines = 8;  // either side of a finding's line
constexpr size_t kTailLines = 25;
constexpr size_t kOutputLinesShown = 40;
constexpr size_t kShownLineLength = 120;
constexpr size_t kJackLogHead = 15;
constexpr size_t kJackLogTail = 10;

uint64_t ChooseSeed() {
  if (const char* text = std::getenv(kSeedVariable); text != nullptr && *text != '\0') {
    return std::strtoull(text, nullptr, 10);
  }
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) | device();
}

seconds ChooseDuration() {
  if (const char* text = std::getenv(kSecondsVariable); text != nullptr && *text != '\0') {
    return seconds(std::strtol(text, nullptr, 10));
  }
  return seconds(ORSA_STRESS_DEFAULT_SECONDS);
}

bool Has(const Lines& lines, const char* text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

Lines ReadLines(const std::filesystem::path& path) {
  Lines lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

void WriteLines(const std::filesystem::path& path, const Lines& lines) {
  std::ofstream file(path);
  for (const std::string& line : lines) file << line << '\n';
}

bool WaitForLine(const std::filesystem::path& path, const char* text, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!Has(ReadLines(path), text)) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kLogPoll);
  }
  return true;
}

// The JACK server's own complaints, when the build started it: a stalled server explains a hang.
// Its many xruns on a loaded machine say nothing.
Lines JackServerComplaints() {
  const char* folder = std::getenv(kJackStateFolder);
  if (folder == nullptr) return {};
  Lines complaints;
  for (std::string& line : ReadLines(std::filesystem::path(folder) / kJackServerLog)) {
    if (line.find(kJackXrun) == std::string::npos) complaints.push_back(std::move(line));
  }
  return complaints;
}

// ChildProcess gives 128 + the signal for a program that a signal ended.
std::string Ending(int status) {
  if (status < 0) return "did not end in time";
  if (status > 128) {
    return "died by signal " + std::to_string(status - 128) + " (" + strsignal(status - 128) + ")";
  }
  return "ended with status " + std::to_string(status);
}

auto Contains(const char* text) {
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

struct RunPlan {
  int number = 0;
  char model = '1';
  uint64_t churnSeed = 0;
};

struct RunResult {
  Lines problems{};
  std::vector<Finding> findings{};
  Lines updater{};  // its output and trace, as they came
  Lines device{};   // orsa-devsim's transcript and messages
  Lines churn{};
  std::string churnSummary{};  // its last line
  Lines jack{};                // what the JACK server complained of meanwhile
  double seconds = 0;
};

class StressRun {
 public:
  StressRun(const RunPlan& plan, const std::filesystem::path& folder, seconds limit)
      : plan_(plan),
        limit_(limit),
        prefix_(folder / ("run-" + std::to_string(plan.number))),
        deviceLog_(prefix_.string() + "-devsim.log"),
        jackLogStart_(JackServerComplaints().size()) {}

  const RunResult& Run() {
    ChildProcess churn(ORSA_PORT_CHURN, {std::to_string(plan_.churnSeed)}, true);
    if (churn.ReadUntil(Contains(kChurnReady), kStartLimit)) {
      RunDevice();
    } else {
      result_.problems.push_back("orsa-port-churn did not start");
    }
    churn.Signal(SIGTERM);
    const int churnStatus = churn.Wait(kStopLimit);
    result_.churn = churn.Lines();
    if (!result_.churn.empty()) result_.churnSummary = result_.churn.back();
    if (churnStatus != 0) {
      result_.problems.push_back("orsa-port-churn " + Ending(churnStatus) + ": " +
                                 result_.churnSummary);
    }
    const Lines complaints = JackServerComplaints();
    result_.jack.assign(complaints.begin() +
                            static_cast<std::ptrdiff_t>(std::min(jackLogStart_, complaints.size())),
                        complaints.end());
    result_.findings =
        CheckExchange(ParseUpdaterTrace(result_.updater), ParseDeviceTranscript(result_.device));
    return result_;
  }

  // Keeps every log of a failed run; a passed run's device log goes.
  Lines KeepLogs(bool failed) const {
    if (!failed) {
      std::error_code ignored;
      std::filesystem::remove(deviceLog_, ignored);
      return {};
    }
    const std::filesystem::path updaterLog = prefix_.string() + "-updater.log";
    const std::filesystem::path churnLog = prefix_.string() + "-port-churn.log";
    WriteLines(updaterLog, result_.updater);
    WriteLines(churnLog, result_.churn);
    return {updaterLog.string(), deviceLog_.string(), churnLog.string()};
  }

 private:
  void RunDevice() {
    ChildProcess device("/bin/sh",
                        {"-c", kToLogFile, "sh", deviceLog_.string(), ORSA_DEVSIM, "--api=jack",
                         "--profile=instant", std::string("--model=") + plan_.model, "--verbose"});
    if (WaitForLine(deviceLog_, kDeviceReady, kStartLimit)) {
      RunUpdater();
    } else {
      result_.problems.push_back("orsa-devsim did not show its ports");
    }
    device.Signal(SIGTERM);
    const int status = device.Wait(kStopLimit);
    const std::string stacks = status < 0 ? device.ThreadStacks() : "";
    result_.device = ReadLines(deviceLog_);
    const bool stopped = Has(result_.device, kDeviceStopped);
    if (status != 0 || !stopped) {
      result_.problems.push_back(
          "orsa-devsim " + Ending(status) +
          (stopped ? " when stopped" : " before it was stopped, during the run or its ending") +
          (stacks.empty() ? "" : "; its threads then:\n" + stacks));
    }
  }

  void RunUpdater() {
    const auto start = Clock::now();
    ChildProcess updater(ORSA_UPDATER_CLI, {"--midi-api", "jack", "--yes", "--trace"}, true);
    const int status = updater.Wait(limit_);
    result_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result_.updater = updater.Lines();
    if (status < 0) {
      result_.problems.push_back("orsa-updater-cli hung: no end within " +
                                 std::to_string(limit_.count()) + " s; its threads then:\n" +
                                 updater.ThreadStacks());
    } else if (status != 0 || !Has(result_.updater, kCompleted)) {
      result_.problems.push_back(
          "orsa-updater-cli " + Ending(status) +
          (Has(result_.updater, kCompleted) ? "" : std::string(" without \"") + kCompleted + "\""));
    }
  }

  RunPlan plan_;
  seconds limit_;
  std::filesystem::path prefix_;
  std::filesystem::path deviceLog_;
  size_t jackLogStart_;
  RunResult result_;
};

std::string Shown(const std::string& line) {
  return line.size() <= kShownLineLength ? line : line.substr(0, kShownLineLength) + " ...";
}

// The first `head` lines, those around each marked one and the last `tail` ones, gaps shown as
// "...".
void AddLog(std::ostringstream& out, const char* title, const Lines& lines,
            const std::set<size_t>& marked, size_t head, size_t tail) {
  if (lines.empty()) return;
  std::set<size_t> shown;
  for (size_t i = 0; i < head && i < lines.size(); ++i) shown.insert(i);
  for (const size_t line : marked) {
    for (size_t i = line > kContextLines ? line - kContextLines : 0;
         i <= line + kContextLines && i < lines.size(); ++i) {
      shown.insert(i);
    }
  }
  for (size_t i = lines.size() > tail ? lines.size() - tail : 0; i < lines.size(); ++i) {
    shown.insert(i);
  }
  out << title << ":\n";
  std::optional<size_t> previous;
  for (const size_t i : shown) {
    if (previous && i != *previous + 1) out << "    ...\n";
    out << (marked.contains(i) ? "  > " : "    ") << (i + 1) << ": " << Shown(lines[i]) << '\n';
    previous = i;
  }
}

std::string Report(uint64_t seed, const RunPlan& plan, const RunResult& result,
                   const Lines& logFiles) {
  std::ostringstream out;
  out << "run " << plan.number << " (model '" << plan.model << "', port churn seed "
      << plan.churnSeed << ") failed; " << kSeedVariable << "=" << seed
      << " repeats this test's choices\n";
  for (const std::string& problem : result.problems) out << "  - " << problem << '\n';
  std::set<size_t> updaterLines;
  std::set<size_t> deviceLines;
  for (const Finding& finding : result.findings) {
    out << "  - " << finding.text;
    if (finding.updaterLine) {
      out << " [updater log line " << (*finding.updaterLine + 1) << "]";
      updaterLines.insert(*finding.updaterLine);
    }
    if (finding.deviceLine) {
      out << " [device log line " << (*finding.deviceLine + 1) << "]";
      deviceLines.insert(*finding.deviceLine);
    }
    out << '\n';
  }

  Lines output;
  for (const std::string& line : result.updater) {
    if (!IsSessionLine(line)) output.push_back(line);
  }
  AddLog(out, "updater output without its trace", output, {}, 0, kOutputLinesShown);
  AddLog(out, "updater log (output and trace)", result.updater, updaterLines, 0, kTailLines);
  AddLog(out, "device log", result.device, deviceLines, 0, kTailLines);
  // How a server's trouble began tells more than how it went on.
  AddLog(out, "JACK server's log during the run, without its xruns", result.jack, {}, kJackLogHead,
         kJackLogTail);
  out << "port churn: " << result.churnSummary << '\n';
  out << "whole logs:";
  for (const std::string& file : logFiles) out << ' ' << file;
  return out.str();
}

TEST(UpdateStressOverJack, EveryUpdateCompletesWhilePortsComeAndGo) {
  const uint64_t seed = ChooseSeed();
  const seconds duration = ChooseDuration();
  std::printf("update stress: seed %llu, new runs for %lld s\n",
              static_cast<unsigned long long>(seed), static_cast<long long>(duration.count()));
  std::fflush(stdout);
  RecordProperty("seed", std::to_string(seed));

  std::mt19937_64 random(seed);
  const char firstModel = random() % 2 == 0 ? '1' : '2';
  const char secondModel = firstModel == '1' ? '2' : '1';
  // Only this test's failures are found there afterwards.
  const std::filesystem::path folder = std::filesystem::absolute(kLogFolder);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The updaters' run logs stay with the test's, out of the user's state folder.
  ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);

  const auto cycle = JackServerCycle();
  const seconds runLimit = UpdateLimitOnJack(kRunLimit);
  std::printf("update stress: a server cycle is %.3f ms; each run may take %lld s\n",
              cycle.count() * 1000, static_cast<long long>(runLimit.count()));

  const auto end = Clock::now() + duration;
  int runs = 0;
  while (runs == 0 || Clock::now() < end) {
    ++runs;
    const RunPlan plan{
        .number = runs, .model = runs % 2 == 1 ? firstModel : secondModel, .churnSeed = random()};
    StressRun run(plan, folder, runLimit);
    const RunResult& result = run.Run();
    const bool failed = !result.problems.empty() || !result.findings.empty();
    const Lines logFiles = run.KeepLogs(failed);
    if (failed) {
      ADD_FAILURE() << Report(seed, plan, result, logFiles);
      break;
    }
    std::printf("run %d: model '%c' completed in %.1f s; %s\n", plan.number, plan.model,
                result.seconds, result.churnSummary.c_str());
    std::fflush(stdout);
  }
  std::printf("update stress: %d runs\n", runs);
}

}  // namespace
}  // namespace orsa::testing
