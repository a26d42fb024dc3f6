#pragma once
// Wakes a thread from a real-time thread (a JACK process callback) without waiting: Wake neither
// locks nor allocates, and wake-ups given while the thread is busy fold into one.

#include <atomic>
#include <semaphore>

namespace orsa::platform::midi {

class Wakeup {
 public:
  void Wake() {
    if (!pending_.exchange(true, std::memory_order_acq_rel)) semaphore_.release();
  }
  // Returns once woken; what was handed over before the last Wake is visible then, and what is
  // handed over after the return wakes it again.
  void Wait() {
    semaphore_.acquire();
    pending_.exchange(false, std::memory_order_acq_rel);
  }

 private:
  // At most one release is outstanding, as the binary semaphore requires.
  std::atomic<bool> pending_{false};
  std::binary_semaphore semaphore_{0};
};

}  // namespace orsa::platform::midi
