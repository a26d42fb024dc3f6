/*
 * Turns a name into a lock file and tries once, without blocking, to flock it. Only a lock held
 * elsewhere counts as a second instance; other failures still report the lock as acquired.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/LockFolder.h"
#include "platform/SingleInstance.h"

namespace orsa::platform {
namespace {

std::string LockFileName(const std::wstring& name) {
  std::string file;
  for (wchar_t c : name) {
    // Keeps path separators out of the file name: "My App/2" becomes "My-App-2.lock".
    bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
    file += plain ? static_cast<char>(c) : '-';
  }
  return file + ".lock";
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::wstring& name) {
  std::filesystem::path dir = PrivateLockFolder();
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
  // Closing the descriptor releases the flock; the file itself stays in the folder.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace orsa::platform
