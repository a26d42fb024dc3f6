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
  RunUntil(until, false);
}

void VirtualClock::WaitForInput(Millis ms) {
  Millis until;
  {
    std::lock_guard lock(mutex_);
    ++waits_;
    if (inputPending_) {
      inputPending_ = false;
      return;
    }
    until = now_ + (ms > 0 ? ms : 0);
  }
  if (RunUntil(until, true)) {
    std::lock_guard lock(mutex_);
    inputPending_ = false;
  }
}

void VirtualClock::SignalInput() {
  std::lock_guard lock(mutex_);
  inputPending_ = true;
}

void VirtualClock::Post(Millis delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  events_.emplace(std::make_pair(now_ + (delay > 0 ? delay : 0), sequence_++), std::move(task));
}

void VirtualClock::RunDue() {
  Millis now = Now();
  RunUntil(now, false);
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
    RunUntil(next, false);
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

bool VirtualClock::RunUntil(Millis until, bool stopOnInput) {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (stopOnInput && inputPending_) return true;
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
  }
}

}  // namespace orsa::platform
