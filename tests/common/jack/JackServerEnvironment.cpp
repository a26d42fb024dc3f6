// Linked into every test program that talks to a real JACK server: the process starts a server of
// its own before its first test and stops it after its last, so a server that one test left
// stalled never reaches another, and test processes can run side by side. The build sets the
// script that runs the server and a folder for its state. The server is named after the place it
// holds (see ServerSlot.h), unique while it runs: JACK keeps a killed server's entry in its table
// of servers until a server of the same name starts, so names that never come back would use up
// the table. Name and folder go into the environment, where the tests and the programs they start
// find them.
//
// A test that cannot run fails: a server that does not start ends the process with its log before
// any test runs, and one that died meanwhile fails the run with its log. The server ends with the
// test process even when that is killed (a test's time-out), and so does its place.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/common/jack/ServerSlot.h"
#include "tests/common/process/CallStacks.h"

namespace orsa::testing {
namespace {

// Set by the build; the server's name is set here for the tests.
constexpr char kScriptVariable[] = "ORSA_JACK_SCRIPT";
constexpr char kStateVariable[] = "ORSA_JACK_STATE_DIR";
constexpr char kServerVariable[] = "JACK_DEFAULT_SERVER";
// Chosen by whoever runs the tests.
constexpr char kPlacesVariable[] = "ORSA_JACK_SERVERS";
constexpr char kPlacesFolderVariable[] = "ORSA_JACK_PLACES_DIR";
// JACK allows 8 servers on a machine; this leaves room for a user's own and a benchmark's.
constexpr int kDefaultPlaces = 4;
constexpr auto kPlaceLimit = std::chrono::seconds(600);
constexpr auto kStartLimit = std::chrono::seconds(20);
// How long a name still registered by an earlier server that did not end cleanly is waited for.
constexpr auto kStillRegisteredLimit = std::chrono::seconds(30);
constexpr auto kStillRegisteredPoll = std::chrono::milliseconds(500);
constexpr char kAlreadyActive[] = "server already active";
constexpr auto kStopLimit = std::chrono::seconds(10);
constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr char kLogName[] = "jackd.log";
// Server names tell the places folders apart, so that a test with places of its own never meets
// the machine's servers.
constexpr size_t kNameHashes = 1'000'000;

using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Ending(int status) {
  if (WIFEXITED(status)) return "ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

// A server that was killed leaves its sockets and semaphores in /dev/shm ("jack_<server>_...",
// "jack_sem.<uid>_<server>_..."), which would keep the next server of its name from starting;
// they are removed before each start.
void RemoveLeftovers(const std::string& server) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string file = entry.path().filename().string();
    if (!file.starts_with("jack_")) continue;
    if (file.starts_with("jack_" + server + "_") ||
        (file.starts_with("jack_sem.") && file.find("_" + server + "_") != std::string::npos)) {
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

class JackServer final : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* script = std::getenv(kScriptVariable);
    const char* state = std::getenv(kStateVariable);
    // Run by hand on a server of one's own.
    if (script == nullptr || state == nullptr) return;

    const std::filesystem::path places = PlacesFolder();
    slot_ = std::make_unique<ServerSlot>(places, Places(), kPlaceLimit);
    if (!slot_->Held()) Abandon(slot_->Failure());
    name_ = "orsa-test-" + std::to_string(std::hash<std::string>{}(places.string()) % kNameHashes) +
            "-" + std::to_string(slot_->Place());
    folder_ = std::filesystem::path(state) / ("server-" + std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    std::filesystem::create_directories(folder_, error);
    if (error)
      Abandon("cannot make the server's folder " + folder_.string() + ": " + error.message());
    ::setenv(kServerVariable, name_.c_str(), 1);
    ::setenv(kStateVariable, folder_.c_str(), 1);
    // Nobody else runs a server of this name while the place is ours.
    RemoveLeftovers(name_);
    Start(script);
  }

  void TearDown() override {
    if (pid_ <= 0) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      ADD_FAILURE() << "the JACK server '" << name_ << "' " << Ending(status)
                    << " during the tests; its log:\n"
                    << ReadAll(folder_ / kLogName);
      return;
    }
    std::string stacks;
    if (!Stop(stacks)) {
      ADD_FAILURE() << "the JACK server '" << name_ << "' did not end within " << kStopLimit.count()
                    << " s of SIGTERM and was killed; its threads:\n"
                    << stacks << "its log:\n"
                    << ReadAll(folder_ / kLogName);
    }
    // A passed process leaves nothing; a failed one its server's log.
    if (::testing::UnitTest::GetInstance()->Passed()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

 private:
  static int Places() {
    const char* text = std::getenv(kPlacesVariable);
    const int places = text != nullptr ? std::atoi(text) : 0;
    return places > 0 ? places : kDefaultPlaces;
  }

  static std::filesystem::path PlacesFolder() {
    if (const char* folder = std::getenv(kPlacesFolderVariable); folder != nullptr && *folder) {
      return folder;
    }
    return std::filesystem::temp_directory_path() /
           ("orsa-jack-servers-" + std::to_string(::getuid()));
  }

  // Nothing can run without the server: the process ends before its first test, with a failure
  // that no one can take for a skip.
  [[noreturn]] void Abandon(const std::string& why) {
    std::cerr << "FAILED: the JACK server '" << name_ << "' is not available: " << why << '\n';
    const std::filesystem::path log = folder_ / kLogName;
    if (std::filesystem::exists(log)) std::cerr << "its log:\n" << ReadAll(log);
    std::cerr.flush();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::_Exit(EXIT_FAILURE);
  }

  void Start(const char* script) {
    const auto deadline = Clock::now() + kStillRegisteredLimit;
    for (;;) {
      int status = 0;
      bool ready = false;
      {
        const ServerSlot::StartTurn turn(*slot_);
        ready = Launch(script, status);
      }
      if (ready) return;
      // A server that did not end cleanly stays in JACK's table of servers; its entry is taken
      // back by the next server of its name, but only once no process has its number: until the
      // system has reaped it, or while another program has been given the same number since.
      const bool stillRegistered =
          ReadAll(folder_ / kLogName).find(kAlreadyActive) != std::string::npos;
      if (!stillRegistered || Clock::now() >= deadline) {
        Abandon("it " + Ending(status) + " at its start");
      }
      std::cerr << "the JACK server name '" << name_
                << "' is still registered by a server that did not end cleanly; waiting\n";
      std::this_thread::sleep_for(kStillRegisteredPoll);
    }
  }

  // Starts the server; true once it accepts clients, false when it ended (with `status`).
  bool Launch(const char* script, int& status) {
    const std::string log = (folder_ / kLogName).string();
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) Abandon("fork failed");
    if (pid_ == 0) {
      // The server goes with this process, however it ends. Killed: asked to end, a server whose
      // clients were killed with the test can hang in its shutdown for good, holding its place.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) ::_exit(127);
      ::execl(script, script, "exec", name_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    slot_->Record(pid_);
    const std::string probe =
        "JACK_NO_START_SERVER=1 jack_lsp -s " + Quoted(name_) + " >/dev/null 2>&1";
    const auto deadline = Clock::now() + kStartLimit;
    for (;;) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      if (std::system(probe.c_str()) == 0) return true;
      if (Clock::now() >= deadline) {
        Abandon("it did not accept clients within " + std::to_string(kStartLimit.count()) + " s");
      }
      std::this_thread::sleep_for(kPoll);
    }
  }

  // True when the server ended by itself after SIGTERM.
  // Whether the server ended when asked; `stacks` gets what one that did not was doing.
  bool Stop(std::string& stacks) {
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + kStopLimit;
    bool ended = false;
    while (!ended && Clock::now() < deadline) {
      ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(kPoll);
    }
    if (!ended) {
      stacks = CallStacks(pid_);
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    return ended;
  }

  std::string name_;
  std::filesystem::path folder_;
  std::unique_ptr<ServerSlot> slot_;
  pid_t pid_ = -1;
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new JackServer);

}  // namespace
}  // namespace orsa::testing
