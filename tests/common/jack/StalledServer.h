#pragma once
// A JACK server that takes its clients' connections and never answers, as one that has stalled.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orsa::testing {

// Closing it lets every call waiting for it fail. It stands in for the server that
// JACK_DEFAULT_SERVER names (in this process and the programs it starts) while it lives.
class StalledServer {
 public:
  StalledServer() {
    const std::string name = "orsa-stalled-" + std::to_string(::getpid());
    // Where a JACK client looks for the server's request socket.
    path_ = "/dev/shm/jack_" + name + "_" + std::to_string(::getuid()) + "_0";
    if (const char* previous = std::getenv("JACK_DEFAULT_SERVER")) previous_ = previous;
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    listening_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    ::unlink(path_.c_str());
    ready_ = listening_ >= 0 &&
             ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(listening_, 8) == 0;
    if (ready_) accepting_ = std::thread([this] { Accept(); });
  }
  ~StalledServer() {
    Close();
    if (previous_.empty()) {
      ::unsetenv("JACK_DEFAULT_SERVER");
    } else {
      ::setenv("JACK_DEFAULT_SERVER", previous_.c_str(), 1);
    }
  }
  bool Ready() const { return ready_; }
  // Waits until a client has connected: its call is in the server's hands.
  bool WaitForClient() {
    for (int i = 0; i < 1000 && clients_.load() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return clients_.load() > 0;
  }
  void Close() {
    if (listening_ < 0) return;
    ::shutdown(listening_, SHUT_RDWR);
    if (accepting_.joinable()) accepting_.join();
    ::close(listening_);
    listening_ = -1;
    ::unlink(path_.c_str());
    std::lock_guard lock(mutex_);
    for (const int connection : connections_) ::close(connection);
    connections_.clear();
  }

 private:
  void Accept() {
    for (;;) {
      const int connection = ::accept(listening_, nullptr, nullptr);
      if (connection < 0) return;
      std::lock_guard lock(mutex_);
      connections_.push_back(connection);
      clients_.fetch_add(1);
    }
  }

  std::string path_;
  std::string previous_;
  int listening_ = -1;
  bool ready_ = false;
  std::atomic<int> clients_{0};
  std::mutex mutex_;
  std::vector<int> connections_;
  std::thread accepting_;
};

}  // namespace orsa::testing
