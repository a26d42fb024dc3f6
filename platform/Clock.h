#pragma once
// All time in engine, protocol and midi code comes from here: milliseconds since the start of the
// process in a 32-bit signed value, sleeping, and the wait that ends early once what it waits for
// has happened. Nothing outside platform/ reads a system clock or sleeps by itself.

#include <cstdint>
#include <functional>

namespace orsa::platform {

using Millis = int32_t;

class IClock {
 public:
  virtual ~IClock() = default;
  virtual Millis Now() = 0;
  virtual void Sleep(Millis ms) = 0;
  // Waits up to `ms`, or less once `woken()` holds; returns whether it held at the end.
  // `woken` runs on the waiting thread: at the start, whenever the clock is woken, and on the
  // virtual clock after every event. Whatever it reads is stored before the Wake that announces
  // it, so a change made between a test and the wait that follows it is never slept over.
  virtual bool WaitUntil(Millis ms, const std::function<bool()>& woken) = 0;
  // Lets every waiting thread test its `woken` again. Called by the MIDI input path after it has
  // handed a message on, and by whoever else changes what a wait looks at (a window that sets
  // the flag that stops its worker's waits).
  virtual void Wake() = 0;
};

// The clock in force for the process: the real clock unless a test or the simulator installed
// another. SetClock(nullptr) restores the real clock.
IClock& Clock();
void SetClock(IClock* clock);

// Restores the previous clock when it goes out of scope.
class ScopedClock {
 public:
  explicit ScopedClock(IClock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  IClock* previous_;
};

}  // namespace orsa::platform
