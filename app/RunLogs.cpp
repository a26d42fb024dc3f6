#include "app/RunLogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orsa {
namespace {

namespace fs = std::filesystem;

constexpr char kFolderName[] = "orsa-updater";

// "<program>-<yyyymmdd>-<hhmmss>-<milliseconds>-<process id>.log", the time in UTC. The programs
// whose logs share the folder and count toward the kept ones:
const std::regex& RunLogName() {
  static const std::regex kName(R"(^orsa-updater(-cli)?-(\d{8})-(\d{6})-(\d{3})-\d+\.log$)");
  return kName;
}

long ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<long>(::getpid());
#endif
}

std::string FileName(std::string_view program, std::chrono::system_clock::time_point started) {
  using namespace std::chrono;
  const auto day = floor<days>(started);
  const year_month_day date(day);
  const hh_mm_ss time(floor<milliseconds>(started - day));
  char text[80];
  std::snprintf(text, sizeof text, "-%04d%02u%02u-%02d%02d%02d-%03d-%ld.log",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()), ProcessId());
  return std::string(program) + text;
}

bool IsAbsolute(const char* path) {
  return path != nullptr && *path != '\0' && fs::path(path).is_absolute();
}

// Makes `folder` and its missing parents, each private to the user, and checks that it is a
// folder of the user's own that no symbolic link redirects.
bool PrepareFolder(const fs::path& folder, std::string& error) {
#ifdef _WIN32
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) {
    error = "cannot create " + folder.string() + ": " + failed.message();
    return false;
  }
  const fs::file_status status = fs::symlink_status(folder, failed);
  if (fs::is_symlink(status)) {
    error = folder.string() + " is a symbolic link";
    return false;
  }
  if (failed || !fs::is_directory(status)) {
    error = folder.string() + " is not a folder";
    return false;
  }
  return true;
#else
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
      error = "cannot create " + made.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    error = "cannot read " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISLNK(status.st_mode)) {
    error = folder.string() + " is a symbolic link";
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    error = folder.string() + " is not a folder";
    return false;
  }
  if (status.st_uid != ::geteuid()) {
    error = folder.string() + " belongs to another user";
    return false;
  }
  return true;
#endif
}

#ifndef _WIN32
// A log is in use while its program holds its lock (LockWhileWritten). Removing it is left to a
// later pruning; a log that cannot be opened to ask is left as well.
bool InUse(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}
#else
// A file open for writing cannot be removed on Windows: removing it fails, and it stays.
bool InUse(const fs::path&) {
  return false;
}
#endif

// Held through the file's life: the log is in use until its program closes it, however the
// program ends.
void LockWhileWritten([[maybe_unused]] std::FILE* file) {
#ifndef _WIN32
  ::flock(::fileno(file), LOCK_EX | LOCK_NB);
#endif
}

// Removes the oldest run logs beyond the kept ones, never `current` nor one in use; anything else
// in the folder stays as it is.
void RemoveOldRunLogs(const fs::path& folder, const fs::path& current) {
  struct Found {
    std::string startKey;
    fs::path path;
  };
  std::vector<Found> logs;
  std::error_code failed;
  for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
    const std::string name = it->path().filename().string();
    std::smatch match;
    if (!std::regex_match(name, match, RunLogName())) continue;
    std::error_code unreadable;
    if (!fs::is_regular_file(it->symlink_status(unreadable)) || unreadable) continue;
    logs.push_back({match[2].str() + match[3].str() + match[4].str(), it->path()});
  }
  // Newest first; within one millisecond, by name, for an order that does not depend on the
  // folder's.
  std::sort(logs.begin(), logs.end(), [](const Found& a, const Found& b) {
    return a.startKey != b.startKey ? a.startKey > b.startKey : a.path > b.path;
  });
  size_t kept = 1;  // the current one
  for (const Found& log : logs) {
    if (log.path.filename() == current.filename()) continue;
    if (kept < kKeptRunLogs) {
      ++kept;
      continue;
    }
    if (InUse(log.path)) continue;
    std::error_code ignored;
    fs::remove(log.path, ignored);
  }
}

}  // namespace

fs::path RunLogFolder(const Environment& environment, std::string& error) {
#ifdef _WIN32
  if (const char* local = environment("LOCALAPPDATA"); IsAbsolute(local))
    return fs::path(local) / kFolderName;
  error = "LOCALAPPDATA does not name a folder";
  return {};
#else
  if (const char* state = environment("XDG_STATE_HOME"); IsAbsolute(state))
    return fs::path(state) / kFolderName;
  if (const char* home = environment("HOME"); IsAbsolute(home))
    return fs::path(home) / ".local" / "state" / kFolderName;
  error = "neither XDG_STATE_HOME nor HOME names a folder";
  return {};
#endif
}

RunLog CreateRunLog(const fs::path& folder, std::string_view program,
                    std::chrono::system_clock::time_point started, std::string& error) {
  if (!PrepareFolder(folder, error)) return {};
  RunLog log{folder / FileName(program, started), nullptr};
  std::string why;
  log.file = platform::session::CreatePrivateFile(log.path, why);
  if (!log.file) {
    error = "cannot create " + log.path.string() + ": " + why;
    return {};
  }
  LockWhileWritten(log.file.get());
  RemoveOldRunLogs(folder, log.path);
  return log;
}

RunLog CreateRunLog(std::string_view program, std::string& error) {
  const fs::path folder = RunLogFolder([](const char* name) { return std::getenv(name); }, error);
  if (folder.empty()) return {};
  return CreateRunLog(folder, program, std::chrono::system_clock::now(), error);
}

}  // namespace orsa
