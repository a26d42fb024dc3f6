#pragma once
// Where the program's locks live: the user's own runtime folder, never a shared, world-writable
// one where another user could take a lock's name first.

#include <filesystem>
#include <string>

namespace orsa::platform {

// $XDG_RUNTIME_DIR when it is a folder of this user's that no one else can write to, else a
// private folder of the user's cache (~/.cache/orsa-updater, made 0700 when missing); empty when
// there is neither, with `why` (when given) saying so. A runtime folder passed over for being
// writable by others is said once, on standard error.
std::filesystem::path PrivateLockFolder(std::string* why = nullptr);

}  // namespace orsa::platform
