#pragma once
// Work to be done later on the thread that plays a platform's callback thread: the virtual clock
// runs it inside the waits of the thread that advances virtual time, the real-time dispatcher on a
// thread of its own. The MIDI bus and the device simulator schedule through this interface, so the
// same code runs in virtual and in real time.

#include <functional>

#include "platform/Clock.h"

namespace orsa::platform {

class IScheduler {
 public:
  virtual ~IScheduler() = default;
  virtual Millis Now() = 0;
  // Runs `task` once `delay` milliseconds have passed (0: as soon as possible). Tasks due at the
  // same moment run in the order they were posted. Safe to call from any thread and from a task.
  virtual void Post(Millis delay, std::function<void()> task) = 0;
};

}  // namespace orsa::platform
