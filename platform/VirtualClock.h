#pragma once
// A discrete-event clock. Time moves only when a thread sleeps or waits on it; the events that fall
// due meanwhile run on that thread, in time order (posting order for equal times), and virtual time
// stands at each event's moment while it runs. A wait that can be woken tests its condition after
// every event and ends right after the one that made it hold, at that event's moment.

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
  bool WaitUntil(Millis ms, const std::function<bool()>& woken) override;
  // Nothing to do: a waiting thread runs the events itself and tests after each.
  void Wake() override {}
  void Post(Millis delay, std::function<void()> task) override;

  // Runs the events due now without moving time.
  void RunDue();
  // Moves time forward by `ms`, running the events that fall due (the same as Sleep).
  void Advance(Millis ms) { Sleep(ms); }
  // Runs events until none is left or `limit` is reached; returns false if the limit was hit.
  bool RunUntilIdle(Millis limit);
  bool HasPendingEvents();
  // Number of Sleep and WaitUntil calls so far (for tests of polling loops).
  uint64_t WaitCount();

 private:
  // Runs events up to `until`; stops early, and returns true, once `woken` (when given) holds.
  bool RunUntil(Millis until, const std::function<bool()>* woken);

  std::mutex mutex_;
  Millis now_;
  uint64_t sequence_ = 0;
  uint64_t waits_ = 0;
  std::multimap<std::pair<Millis, uint64_t>, std::function<void()>> events_;
};

}  // namespace orsa::platform
