// Linked into every test program that talks to a real JACK server: the process starts its own
// server before its first test and stops it after its last, so a server that one test left stalled
// never reaches another. The build sets the script, the server's name and its state folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace orsa::testing {
namespace {

class JackServer final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!Run("start")) GTEST_FAIL() << "the JACK server did not start";
  }
  void TearDown() override {
    if (!Run("stop")) ADD_FAILURE() << "the JACK server did not stop";
  }

 private:
  static bool Run(const char* action) {
    const char* script = std::getenv("ORSA_JACK_SCRIPT");
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    const char* state = std::getenv("ORSA_JACK_STATE_DIR");
    if (script == nullptr || server == nullptr || state == nullptr) return true;
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on a chain of
    // temporaries joined with operator+.
    std::string command;
    for (const char* part : {"'", script, "' ", action, " '", server, "' '", state, "'"}) {
      command.append(part);
    }
    return std::system(command.c_str()) == 0;
  }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new JackServer);

}  // namespace
}  // namespace orsa::testing
