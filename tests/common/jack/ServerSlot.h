#pragma once
// One of the machine's JACK server places, held for a test process's life. JACK allows only a
// few servers on a machine at once and refuses more ("Too many servers already active"), so test
// processes that each start their own take turns for a fixed number of places, whichever build or
// test run they belong to. A place is a lock file; the lock goes with the process and with every
// child that inherits it, so a server that outlives its test still holds its place.

#include <chrono>
#include <filesystem>
#include <string>

namespace orsa::testing {

class ServerSlot {
 public:
  // Waits until one of `places` lock files in `folder` is free and takes it; says on `log` when it
  // had to wait. Invalid when the folder cannot be made or time runs out.
  ServerSlot(const std::filesystem::path& folder, int places, std::chrono::seconds limit);
  ~ServerSlot();
  ServerSlot(const ServerSlot&) = delete;
  ServerSlot& operator=(const ServerSlot&) = delete;

  bool Held() const { return fd_ >= 0; }
  int Place() const { return place_; }
  // What went wrong when not held.
  const std::string& Failure() const { return failure_; }

 private:
  int fd_ = -1;
  int place_ = -1;
  std::string failure_;
};

}  // namespace orsa::testing
