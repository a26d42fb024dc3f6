#include "platform/RealClock.h"

#include <chrono>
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

void RealClock::WaitForInput(Millis ms) {
  std::unique_lock lock(mutex_);
  inputArrived_.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0),
                         [this] { return inputPending_; });
  inputPending_ = false;
}

void RealClock::SignalInput() {
  {
    std::lock_guard lock(mutex_);
    inputPending_ = true;
  }
  inputArrived_.notify_all();
}

}  // namespace orsa::platform
