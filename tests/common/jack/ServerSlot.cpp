#include "tests/common/jack/ServerSlot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace orsa::testing {
namespace {

constexpr auto kRetry = std::chrono::milliseconds(100);
constexpr auto kSayWaitingAfter = std::chrono::seconds(1);

}  // namespace

ServerSlot::ServerSlot(const std::filesystem::path& folder, int places, std::chrono::seconds limit)
    : folder_(folder) {
  // Private to this user: another user's process must not hold our places.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    failure_ = "cannot make " + folder.string() + ": " + std::strerror(errno);
    return;
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 0077) != 0) {
    failure_ = folder.string() + " is not a private folder of this user";
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  bool said = false;
  for (;;) {
    for (int place = 0; place < places; ++place) {
      const std::filesystem::path file = folder / ("server-" + std::to_string(place) + ".lock");
      // Inherited by the server on purpose (no O_CLOEXEC): see the header.
      const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
      if (fd < 0) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        place_ = place;
        if (said) std::fprintf(stderr, "took JACK server place %d\n", place);
        if (!WaitForLastServer(limit)) {
          failure_ = "the last JACK server of place " + std::to_string(place) + " in " +
                     folder.string() + " has not gone within " + std::to_string(limit.count()) +
                     " s";
          ::close(fd_);
          fd_ = -1;
        }
        return;
      }
      ::close(fd);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= limit) {
      failure_ = "all " + std::to_string(places) + " JACK server places in " + folder.string() +
                 " stayed taken for " + std::to_string(limit.count()) + " s";
      return;
    }
    if (!said && waited >= kSayWaitingAfter) {
      std::fprintf(stderr, "waiting for one of %d JACK server places in %s\n", places,
                   folder.c_str());
      said = true;
    }
    std::this_thread::sleep_for(kRetry);
  }
}

void ServerSlot::Record(pid_t server) {
  const std::string text = std::to_string(server) + "\n";
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return;
  [[maybe_unused]] const ssize_t written = ::pwrite(fd_, text.data(), text.size(), 0);
}

bool ServerSlot::WaitForLastServer(std::chrono::seconds limit) {
  char text[32] = {};
  if (::pread(fd_, text, sizeof text - 1, 0) <= 0) return true;
  const pid_t last = static_cast<pid_t>(std::atol(text));
  if (last <= 0) return true;
  // A number the system has given to another program since does not count.
  const auto isServer = [&] {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(last) + "/stat").c_str(), "r");
    if (stat == nullptr) return false;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    return read && std::strstr(line, "(jackd)") != nullptr;
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (isServer()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetry);
  }
  return true;
}

ServerSlot::StartTurn::StartTurn(const ServerSlot& slot) {
  // Not inherited: the server must not hold the turn.
  fd_ = ::open((slot.folder_ / "start.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
               0600);
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

ServerSlot::StartTurn::~StartTurn() {
  if (fd_ >= 0) ::close(fd_);
}

ServerSlot::~ServerSlot() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace orsa::testing
