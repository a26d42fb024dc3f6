/*
 * Checks that only one instance of the application runs at a time. InitInstance runs the given
 * window function while it holds the lock, so the second instance is started from inside the first
 * one's function.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "app/ORSAFirmwareUpdaterApp.h"
#include "engine/UpdateEngine.h"
#include "platform/midi/DefaultDriver.h"
#include "platform/midi/MidiDriver.h"
#include "tests/common/PrivateRuntimeDirectory.h"

namespace orsa {
namespace {

// The lock lives in the user's runtime directory; a private one keeps a running updater out.
class ApplicationObject : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    orsa::testing::UsePrivateRuntimeDirectory(runtime_);
    platform::midi::SetDriver(platform::midi::CreateNullDriver());
  }
  void TearDown() override {
    // The engine goes first, while the driver it was using is still set.
    DestroyUpdateEngine();
    platform::midi::SetDriver(nullptr);
    std::filesystem::remove_all(runtime_);
  }

  // The process id keeps test processes running side by side out of each other's directory.
  std::filesystem::path runtime_ =
      std::filesystem::temp_directory_path() / ("orsa-app-test-" + std::to_string(::getpid()));
};

TEST_F(ApplicationObject, SecondInstanceEndsWithoutRunningItsWindow) {
  CORSAFirmwareUpdaterApp first;
  int windowsRun = 0;
  bool secondRan = true;
  EXPECT_TRUE(first.InitInstance([&] {
    ++windowsRun;
    CORSAFirmwareUpdaterApp second;
    secondRan = second.InitInstance([&] { ++windowsRun; });
    second.ExitInstance();
  }));
  // The flag started as true, so false proves that the second InitInstance was reached and
  // refused.
  EXPECT_FALSE(secondRan);
  EXPECT_EQ(windowsRun, 1);
  first.ExitInstance();

  // Once the first has ended, the lock is free again.
  CORSAFirmwareUpdaterApp third;
  EXPECT_TRUE(third.InitInstance([&] { ++windowsRun; }));
  third.ExitInstance();
  EXPECT_EQ(windowsRun, 2);
}

}  // namespace
}  // namespace orsa
