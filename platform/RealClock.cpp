#include "platform/RealClock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orsa::platform {
namespace {
using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point ProcessStart() {
  static const SteadyClock::time_point start = SteadyClock::now();
  return start;
}
// Taken during static initialization so that the count starts with the process.
[[maybe_unused]] const SteadyClock::time_point startAtLoad = ProcessStart();
}  // namespace

struct RealClock::Waits {
  std::mutex mutex;
  std::condition_variable woken;
  // Counts the Wake calls, so that a wait sees one that came while it was testing.
  uint64_t wakes = 0;
};

RealClock::RealClock() : waits_(std::make_unique<Waits>()) {}
RealClock::~RealClock() = default;

RealClock& RealClock::Instance() {
  static RealClock clock;
  return clock;
}

Millis RealClock::Now() {
  auto elapsed = SteadyClock::now() - ProcessStart();
  return static_cast<Millis>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void RealClock::Sleep(Millis ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 0));
}

bool RealClock::WaitUntil(Millis ms, const std::function<bool()>& woken) {
  const SteadyClock::time_point deadline =
      SteadyClock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
  std::unique_lock lock(waits_->mutex);
  for (;;) {
    const uint64_t seen = waits_->wakes;
    // Tested without the lock: `woken` may take locks of its own that a waker holds.
    lock.unlock();
    if (woken()) return true;
    lock.lock();
    if (!waits_->woken.wait_until(lock, deadline, [&] { return waits_->wakes != seen; })) {
      lock.unlock();
      return woken();
    }
  }
}

void RealClock::Wake() {
  {
    std::lock_guard lock(waits_->mutex);
    ++waits_->wakes;
  }
  waits_->woken.notify_all();
}

}  // namespace orsa::platform
