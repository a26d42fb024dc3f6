#include "platform/VirtualClock.h"

namespace orsa::platform {

VirtualClock::VirtualClock(Millis start) : now_(start) {}

Millis VirtualClock::Now() {
  std::lock_guard lock(mutex_);
  return now_;
}

void VirtualClock::Sleep(Millis ms) {
  Millis until;
  {
    std::lock_guard lock(mutex_);
    ++waits_;
    until = now_ + (ms > 0 ? ms : 0);
  }
  RunUntil(until, nullptr);
}

bool VirtualClock::WaitUntil(Millis ms, const std::function<bool()>& woken) {
  Millis until;
  {
    std::lock_guard lock(mutex_);
    ++waits_;
    until = now_ + (ms > 0 ? ms : 0);
  }
  if (woken()) return true;
  return RunUntil(until, &woken) || woken();
}

void VirtualClock::Post(Millis delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  events_.emplace(std::make_pair(now_ + (delay > 0 ? delay : 0), sequence_++), std::move(task));
}

void VirtualClock::RunDue() {
  Millis now = Now();
  RunUntil(now, nullptr);
}

bool VirtualClock::RunUntilIdle(Millis limit) {
  for (;;) {
    Millis next;
    {
      std::lock_guard lock(mutex_);
      if (events_.empty()) return true;
      next = events_.begin()->first.first;
      if (next > limit) return false;
    }
    RunUntil(next, nullptr);
  }
}

bool VirtualClock::HasPendingEvents() {
  std::lock_guard lock(mutex_);
  return !events_.empty();
}

uint64_t VirtualClock::WaitCount() {
  std::lock_guard lock(mutex_);
  return waits_;
}

bool VirtualClock::RunUntil(Millis until, const std::function<bool()>* woken) {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      auto first = events_.begin();
      if (first == events_.end() || first->first.first > until) {
        if (now_ < until) now_ = until;
        return false;
      }
      if (now_ < first->first.first) now_ = first->first.first;
      task = std::move(first->second);
      events_.erase(first);
    }
    task();
    if (woken != nullptr && (*woken)()) return true;
  }
}

}  // namespace orsa::platform
