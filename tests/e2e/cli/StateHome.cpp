/*
 * Gives the test process a state folder of its own through XDG_STATE_HOME, made before the first
 * test and removed after the last.
 */
#include "tests/e2e/cli/StateHome.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace orsa::testing {
namespace {

std::filesystem::path StateHome() {
  // The process id keeps test programs running side by side apart.
  static const std::filesystem::path kHome =
      std::filesystem::temp_directory_path() / ("orsa-cli-state-" + std::to_string(::getpid()));
  return kHome;
}

class StateHomeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::filesystem::create_directories(StateHome());
    ::setenv("XDG_STATE_HOME", StateHome().c_str(), 1);
  }
  void TearDown() override {
    // Taking an error code keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(StateHome(), ignored);
  }
};

// Registered during static initialization, before the tests run; GoogleTest owns and deletes the
// environment.
[[maybe_unused]] const auto* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new StateHomeEnvironment);

}  // namespace

std::filesystem::path RunLogFolderOfChildren() {
  return StateHome() / "orsa-updater";
}

}  // namespace orsa::testing
