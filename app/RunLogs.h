#pragma once
// Run logs: every run of the updater's programs records its session with the device in a file of
// its own in the user's state folder, block data left out, so that a failed update can be looked
// at afterwards. Only the newest few are kept.
//
//   $XDG_STATE_HOME/orsa-updater/  (XDG_STATE_HOME set and absolute)
//   $HOME/.local/state/orsa-updater/
//   %LOCALAPPDATA%\orsa-updater\   (Windows)

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/session/SessionWriter.h"

namespace orsa {

// How many run logs the folder keeps, both programs' together.
inline constexpr size_t kKeptRunLogs = 10;

// The value of an environment variable, or null when it is not set.
using Environment = std::function<const char*(const char*)>;

// The folder of run logs; empty, with `error` set, when the environment names none.
std::filesystem::path RunLogFolder(const Environment& environment, std::string& error);

struct RunLog {
  std::filesystem::path path;
  platform::session::FilePtr file;  // null when there is none
};

// Creates this run's log in `folder` (made private, with its parents, when missing), named after
// `program` and `started` so that names sort by start time, and then removes the oldest run logs
// beyond kKeptRunLogs. A log is locked while its file is open, and a log in use, another running
// program's, is never removed. A folder that is a symbolic link or belongs to another user is
// refused: the log's file is then null and `error` says why.
RunLog CreateRunLog(const std::filesystem::path& folder, std::string_view program,
                    std::chrono::system_clock::time_point started, std::string& error);

// The run log of this process, in the folder the environment names.
RunLog CreateRunLog(std::string_view program, std::string& error);

}  // namespace orsa
