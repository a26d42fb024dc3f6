/*
 * Chooses the folder for lock files by its type, owner and mode bits, creating the cache folder on
 * demand. Each failure comes back as an empty path, with the reason written through `why` only
 * when the caller passed one.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/LockFolder.h"

namespace orsa::platform {
namespace {

constexpr char kCacheFolder[] = "orsa-updater";
constexpr mode_t kPrivateFolderMode = S_IRWXU;

// A folder of this user's, not a link, that no one else may add to or rename in.
bool IsPrivate(const struct stat& info) {
  // Mode 0755 passes, since others may read but not write; 0775 fails on the group's write bit.
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void SayRuntimeFolderPassedOver(const char* runtime, const std::filesystem::path& instead) {
  static std::once_flag said;
  std::call_once(said, [&] {
    std::fprintf(stderr,
                 "The runtime folder %s can be written by other users, so it holds no locks; "
                 "they are kept in %s instead.\n",
                 runtime, instead.empty() ? "no folder" : instead.c_str());
    std::fflush(stderr);
  });
}

std::filesystem::path CacheFolder(std::string* why) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == 0) {
    if (why != nullptr) *why = "neither XDG_RUNTIME_DIR nor HOME names a private folder";
    return {};
  }
  const std::filesystem::path cache = std::filesystem::path(home) / ".cache";
  const std::filesystem::path folder = cache / kCacheFolder;
  std::error_code ignored;
  // The error is dropped because the lstat below decides: a folder that could not be made is found
  // missing there.
  std::filesystem::create_directories(cache, ignored);
  ::mkdir(folder.c_str(), kPrivateFolderMode);
  struct stat info {};
  // lstat does not follow a link, so a link at this path fails the directory test in IsPrivate.
  if (::lstat(folder.c_str(), &info) != 0) {
    if (why != nullptr) *why = "cannot make " + folder.string() + ": " + std::strerror(errno);
    return {};
  }
  if (!IsPrivate(info)) {
    if (why != nullptr) *why = folder.string() + " is not a private folder of this user's";
    return {};
  }
  return folder;
}

}  // namespace

std::filesystem::path PrivateLockFolder(std::string* why) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == 0) return CacheFolder(why);
  struct stat info {};
  // stat follows a link, so a link to a folder of the user's own is accepted here. Past this test,
  // IsPrivate can fail only on the write bits, which is what the message reports.
  if (::stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return CacheFolder(why);
  if (IsPrivate(info)) return runtime;
  const std::filesystem::path instead = CacheFolder(why);
  SayRuntimeFolderPassedOver(runtime, instead);
  return instead;
}

}  // namespace orsa::platform
