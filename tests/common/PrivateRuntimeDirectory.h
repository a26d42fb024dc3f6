#pragma once
// Points the single-instance lock at a private folder, so that a test's lock never meets a running
// updater's or another test's. On Windows the lock is a named mutex, which no folder moves; there
// CTest keeps the tests that take the application's mutex apart (resource lock
// orsa_updater_instance).

#include <stdlib.h>

#include <filesystem>

namespace orsa::testing {

inline void UsePrivateRuntimeDirectory(const std::filesystem::path& directory) {
#ifdef _WIN32
  static_cast<void>(directory);
#else
  ::setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
#endif
}

}  // namespace orsa::testing
