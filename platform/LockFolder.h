#pragma once
// Where the program's locks live: the user's own runtime folder, never a shared, world-writable
// one where another user could take a lock's name first.

#include <filesystem>

namespace orsa::platform {

// $XDG_RUNTIME_DIR when it is a folder of this user's, else ~/.cache; empty when there is neither.
std::filesystem::path PrivateLockFolder();

}  // namespace orsa::platform
