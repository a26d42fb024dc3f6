#pragma once
// A discrete-event clock. Time moves only when a thread sleeps or waits on it; the events that fall
// due meanwhile run on that thread, in time order (posting order for equal times), and virtual time
// stands at each event's moment while it runs. A wait for input ends right after the event that
// signalled input, at that event's moment.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "platform/Clock.h"
#include "platform/Scheduler.h"

namespace orsa::platform {

class VirtualClock final : public IClock, public IScheduler {
 public:
  explicit VirtualClock(Millis start = 0);

  Millis Now() override;
  void Sleep(Millis ms) override;
  void WaitForInput(Millis ms) override;
  void SignalInput() override;
  void Post(Millis delay, std::function<void()> task) override;

  // Runs the events due now without moving time.
  void RunDue();
  // Moves time forward by `ms`, running the events that fall due (the same as Sleep).
  void Advance(Millis ms) { Sleep(ms); }
  // Runs events until none is left or `limit` is reached; returns false if the limit was hit.
  bool RunUntilIdle(Millis limit);
  bool HasPendingEvents();
  // Number of Sleep and WaitForInput calls so far (for tests of polling loops).
  uint64_t WaitCount();

 private:
  // Runs events up to `until`; stops early after an event that signalled input when
  // `stopOnInput` is set. Returns true if it stopped because of input.
  bool RunUntil(Millis until, bool stopOnInput);

  std::mutex mutex_;
  Millis now_;
  uint64_t sequence_ = 0;
  uint64_t waits_ = 0;
  bool inputPending_ = false;
  std::multimap<std::pair<Millis, uint64_t>, std::function<void()>> events_;
};

}  // namespace orsa::platform
