#pragma once
// All time in engine, protocol and midi code comes from here: milliseconds since the start of the
// process in a 32-bit signed value, sleeping, and the wait that ends early once the MIDI input path
// has recorded a message. Nothing outside platform/ reads a system clock or sleeps by itself.

#include <cstdint>

namespace orsa::platform {

using Millis = int32_t;

class IClock {
 public:
  virtual ~IClock() = default;
  virtual Millis Now() = 0;
  virtual void Sleep(Millis ms) = 0;
  // Waits up to `ms`, or less once input has been signalled. A signal given while nobody waits is
  // kept and ends the next wait at once, so a reply recorded between a test and the wait that
  // follows it is never slept over.
  virtual void WaitForInput(Millis ms) = 0;
  // Called by the MIDI input path after it has handed a message on.
  virtual void SignalInput() = 0;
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
