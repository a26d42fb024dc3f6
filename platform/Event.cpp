/*
 * Pairs a flag under a mutex with a condition variable. Both waits test the flag through a
 * predicate, so a spurious wakeup does not end them and an event already set returns at once.
 */
#include "platform/Event.h"

#include <chrono>

namespace orsa::platform {

void ManualResetEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  changed_.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool ManualResetEvent::IsSet() {
  std::lock_guard lock(mutex_);
  return set_;
}

void ManualResetEvent::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return set_; });
}

bool ManualResetEvent::WaitFor(int ms) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; });
}

}  // namespace orsa::platform
