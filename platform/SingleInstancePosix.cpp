#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orsa::platform {
namespace {

// The lock lives in the user's own runtime directory, never in a shared, world-writable folder
// where another user could take the name first.
std::filesystem::path LockDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0) {
    struct stat info {};
    if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
      return runtime;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
    std::filesystem::path dir = std::filesystem::path(home) / ".cache";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
  }
  return {};
}

std::string LockFileName(const std::wstring& name) {
  std::string file;
  for (wchar_t c : name) {
    bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
    file += plain ? static_cast<char>(c) : '-';
  }
  return file + ".lock";
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::wstring& name) {
  std::filesystem::path dir = LockDirectory();
  if (dir.empty()) {
    // Nowhere safe to keep the lock: run rather than refuse to start.
    acquired_ = true;
    return;
  }
  std::string path = (dir / LockFileName(name)).string();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    acquired_ = true;
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    acquired_ = true;
  } else {
    alreadyExisted_ = (errno == EWOULDBLOCK);
    acquired_ = !alreadyExisted_;
  }
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace orsa::platform
