// Two simulated units on the tests' JACK server, each an orsa-devsim process of its own: model '1'
// as client "unitA", model '2' as "unitB". The updaters that run at once share one runtime folder,
// where the units' locks are; the tests themselves take a unit's lock there to play another
// updater.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceLock.h"
#include "tests/common/PrivateRuntimeDirectory.h"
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
constexpr seconds kShortLimit{30};

auto Contains(const std::string& text) {
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A unit until the test ends. With `verbose`, its standard output is the session it saw; nothing
// reads it before the unit stops, so only a unit that is not updated may print it.
class Unit {
 public:
  Unit(const std::string& client, const std::string& model, bool verbose) {
    std::vector<std::string> args{"--api",   "jack", "--profile",     "fast",
                                  "--model", model,  "--client-name", client};
    if (verbose) args.push_back("--verbose");
    process_ = std::make_unique<ChildProcess>(ORSA_DEVSIM, args);
    ready_ = process_->ReadUntil(Contains("orsa-devsim: model"), kShortLimit).has_value();
  }
  ~Unit() { Stop(); }
  bool Ready() const { return ready_; }
  // Ends the unit, so that all it printed has been read.
  std::string Stop() {
    if (!stopped_) {
      process_->Signal(SIGTERM);
      const int status = process_->Wait(kShortLimit);
      EXPECT_EQ(status, 0) << "orsa-devsim did not end cleanly when stopped (-1: not within "
                           << kShortLimit.count() << " s); its threads:\n"
                           << process_->ThreadStacks() << process_->Output();
      stopped_ = true;
    }
    return process_->Output();
  }

 private:
  std::unique_ptr<ChildProcess> process_;
  bool ready_ = false;
  bool stopped_ = false;
};

class SeveralUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = std::filesystem::temp_directory_path() /
               ("orsa-devices-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(runtime_, ignored);
  }
  std::unique_ptr<ChildProcess> Updater(std::vector<std::string> args) {
    args.insert(args.begin(), {"--midi-api", "jack"});
    return std::make_unique<ChildProcess>(ORSA_UPDATER_CLI, args, true, runtime_);
  }
  static std::string Text(const ChildProcess& cli) {
    std::string text;
    for (const std::string& line : cli.Lines()) text += WithoutTimestamp(line) + "\n";
    return text;
  }

  std::filesystem::path runtime_;
};

TEST_F(SeveralUnits, BothAreListedAndTheSecondIsChosenByNumber) {
  Unit unitA("unitA", "1", false), unitB("unitB", "2", false);
  ASSERT_TRUE(unitA.Ready() && unitB.Ready());
  auto list = Updater({"--list-devices", "--json"});
  ASSERT_EQ(list->Wait(kShortLimit), 0) << list->Output();
  const std::string listed = Text(*list);
  EXPECT_TRUE(Has(listed, R"("number":1,"name":"ORSA70M/ORSA70MX","input":"unitA:)")) << listed;
  EXPECT_TRUE(Has(listed, R"("number":2,"name":"ORSA70M/ORSA70MX","input":"unitB:)")) << listed;
  EXPECT_TRUE(Has(listed, R"("inUse":false,"answered":true,"model":"1","components":)"
                          R"([{"component":0,"name":"Main","installed":1.00,"new":1.10},)"
                          R"({"component":1,"name":"DSP","installed":0.99,"new":1.00}],)"
                          R"("tried":null})"))
      << listed;
  EXPECT_TRUE(Has(listed, R"("model":"2","components":[{"component":0,)")) << listed;
  EXPECT_TRUE(Has(listed, R"({"component":2,"name":"Sub","installed":1.00,"new":1.10}])"))
      << listed;

  // A unit another updater holds is listed as in use, and not read.
  {
    UsePrivateRuntimeDirectory(runtime_);
    const platform::DeviceLock held(L"unitB:ORSA70M/ORSA70MX\nunitB-01:ORSA70M/ORSA70MX");
    ASSERT_FALSE(held.HeldElsewhere());
    auto busy = Updater({"--list-devices", "--json"});
    ASSERT_EQ(busy->Wait(kShortLimit), 0) << busy->Output();
    EXPECT_TRUE(Has(Text(*busy), R"("number":1,"name":"ORSA70M/ORSA70MX","input":"unitA:)"))
        << busy->Output();
    EXPECT_TRUE(Has(Text(*busy), R"("number":2,"name":"ORSA70M/ORSA70MX","input":"unitB:)"
                                 R"(ORSA70M/ORSA70MX","output":"unitB-01:ORSA70M/ORSA70MX",)"
                                 R"("inUse":true,"answered":false,"model":null,)"
                                 R"("components":[],"tried":null})"))
        << busy->Output();
  }

  auto check = Updater({"--device", "2", "--check", "--json"});
  EXPECT_EQ(check->Wait(kShortLimit), 10) << check->Output();
  EXPECT_TRUE(Has(Text(*check), R"("text":"Sub  :  v1.00  ->  v1.10")")) << check->Output();
}

TEST_F(SeveralUnits, TheChosenUnitIsUpdatedAloneAndASecondUpdaterIsTurnedAway) {
  Unit unitA("unitA", "1", true), unitB("unitB", "2", false);
  ASSERT_TRUE(unitA.Ready() && unitB.Ready());
  auto update = Updater({"--device", "2", "--yes"});
  // While it writes, the unit is listed (it is gone while it restarts).
  ASSERT_TRUE(update->ReadUntil(Contains("Writing..."), kShortLimit)) << update->Output();

  auto second = Updater({"--device", "unitB:ORSA70M/ORSA70MX", "--yes"});
  EXPECT_EQ(second->Wait(seconds(5)), 5) << second->Output();
  EXPECT_TRUE(Has(second->Output(),
                  "orsa-updater-cli: the device \"ORSA70M/ORSA70MX\" (unitB:ORSA70M/ORSA70MX, "
                  "unitB-01:ORSA70M/ORSA70MX) is being updated by another updater.\n"))
      << second->Output();

  EXPECT_EQ(update->Wait(UpdateLimit()), 0) << update->Output();
  EXPECT_TRUE(Has(update->Output(), "info: Update is successfully completed.")) << update->Output();
  // The session unit 1 saw: its own heartbeats, and not one message from a host.
  const std::string sessionOfA = unitA.Stop();
  EXPECT_TRUE(Has(sessionOfA, "\t<-\t")) << sessionOfA;
  EXPECT_FALSE(Has(sessionOfA, "\t->\t")) << sessionOfA;
}

TEST_F(SeveralUnits, TwoUpdatersUpdateBothUnitsAtOnce) {
  Unit unitA("unitA", "1", false), unitB("unitB", "2", false);
  ASSERT_TRUE(unitA.Ready() && unitB.Ready());
  // By name: while one unit restarts, the other's position in the list changes.
  auto first = Updater({"--device", "unitA:ORSA70M/ORSA70MX", "--yes"});
  auto second = Updater({"--device", "unitB-01:ORSA70M/ORSA70MX", "--yes"});
  EXPECT_EQ(first->Wait(UpdateLimit()), 0) << first->Output();
  EXPECT_EQ(second->Wait(UpdateLimit()), 0) << second->Output();
  EXPECT_TRUE(Has(first->Output(), "Update is successfully completed.")) << first->Output();
  EXPECT_TRUE(Has(second->Output(), "Update is successfully completed.")) << second->Output();
}

}  // namespace
}  // namespace orsa::testing
