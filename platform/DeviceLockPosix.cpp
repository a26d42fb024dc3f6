#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/DeviceLock.h"
#include "platform/LockFolder.h"

namespace orsa::platform {

DeviceLock::DeviceLock(const std::wstring& identity) {
  const std::filesystem::path folder = PrivateLockFolder();
  if (folder.empty()) return;
  const std::string path = (folder / (DeviceLockName(identity) + ".lock")).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // A lock belongs to the open file, so a second DeviceLock of this process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    ::close(fd);
    return;
  }
  handle_ = fd;
}

DeviceLock::~DeviceLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace orsa::platform
