#pragma once
// Every orsa-updater-cli that these tests start keeps its run log in a state folder of this test
// process's own (XDG_STATE_HOME), removed at the end, never in the user's.

#include <filesystem>

namespace orsa::testing {

// The folder of the run logs of the programs started here.
std::filesystem::path RunLogFolderOfChildren();

}  // namespace orsa::testing
