#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/LockFolder.h"

namespace orsa::platform {

std::filesystem::path PrivateLockFolder() {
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

}  // namespace orsa::platform
