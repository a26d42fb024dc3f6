#pragma once
// One of the machine's JACK server places, held for a test process's life. JACK allows only a
// few servers on a machine at once and refuses more ("Too many servers already active"), so test
// processes that each start their own take turns for a fixed number of places, whichever build or
// test run they belong to. A place is a lock file; the lock goes with the process and with every
// child that inherits it, so a server that outlives its test still holds its place. The file
// also names the place's last server: a server that has ended but is not yet reaped (its test was
// killed, so the system reaps it) still counts for JACK, which refuses the next server of its
// name as "already active", so a new holder waits until it has gone.

#include <sys/types.h>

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
  // Notes the server started for this place.
  void Record(pid_t server);

  // One server starts at a time on the machine: JACK's own table of servers and the clients that
  // attach meanwhile do not always survive several starting at once (a client refused as its
  // server came up, seen only then). Held while the object lives.
  class StartTurn {
   public:
    explicit StartTurn(const ServerSlot& slot);
    ~StartTurn();
    StartTurn(const StartTurn&) = delete;
    StartTurn& operator=(const StartTurn&) = delete;

   private:
    int fd_ = -1;
  };
  int Place() const { return place_; }
  // What went wrong when not held.
  const std::string& Failure() const { return failure_; }

 private:
  // Waits for the place's last server to be gone; false after `limit`.
  bool WaitForLastServer(std::chrono::seconds limit);

  std::filesystem::path folder_;
  int fd_ = -1;
  int place_ = -1;
  std::string failure_;
};

}  // namespace orsa::testing
