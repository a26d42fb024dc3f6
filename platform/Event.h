#pragma once
// A manual-reset event: once set it stays set, releasing every waiter, until it is reset.

#include <condition_variable>
#include <mutex>

namespace orsa::platform {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
  void Set();
  void Reset();
  bool IsSet();
  void Wait();
  // Waits at most `ms` milliseconds of real time; true when the event was set.
  bool WaitFor(int ms);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;
};

}  // namespace orsa::platform
