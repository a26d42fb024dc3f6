#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/DeviceLock.h"
#include "platform/LockFolder.h"

namespace orsa::platform {

DeviceLock::DeviceLock(const std::wstring& identity) {
  std::string why;
  const std::filesystem::path folder = PrivateLockFolder(&why);
  if (folder.empty()) {
    failure_ = "no folder for the lock: " + why;
    return;
  }
  const std::string path = (folder / (DeviceLockName(identity) + ".lock")).string();
  // Not blocking: something other than a file at the path (a FIFO) must not hold the search.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    failure_ = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    failure_ = "cannot use " + path + ": it is not a regular file";
    ::close(fd);
    return;
  }
  // A lock belongs to the open file, so a second DeviceLock of this process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    if (!heldElsewhere_) failure_ = "cannot lock " + path + ": " + std::strerror(errno);
    ::close(fd);
    return;
  }
  handle_ = fd;
}

DeviceLock::~DeviceLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace orsa::platform
