/*
 * Keeps the process-wide clock in one atomic pointer, where null stands for the real clock. A
 * scoped guard puts back the pointer it found, so nested guards must end in reverse order.
 */
#include <atomic>

#include "platform/Clock.h"
#include "platform/RealClock.h"

namespace orsa::platform {
namespace {
std::atomic<IClock*> installedClock{nullptr};
}  // namespace

IClock& Clock() {
  IClock* clock = installedClock.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : RealClock::Instance();
}

void SetClock(IClock* clock) {
  installedClock.store(clock, std::memory_order_release);
}

ScopedClock::ScopedClock(IClock& clock) : previous_(installedClock.load()) {
  SetClock(&clock);
}

ScopedClock::~ScopedClock() {
  SetClock(previous_);
}

}  // namespace orsa::platform
