/*
 * Runs a worker thread over a map sorted by due time, so the first entry is the next to run.
 * Posting, finishing a task and stopping signal the one condition variable on which both the
 * worker and Drain wait.
 */
#include "platform/RealTimeDispatcher.h"

#include <chrono>

#include "platform/RealClock.h"

namespace orsa::platform {

// thread_ is declared last, so the members Run uses exist before the thread starts.
RealTimeDispatcher::RealTimeDispatcher() : thread_([this] { Run(); }) {}

RealTimeDispatcher::~RealTimeDispatcher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

Millis RealTimeDispatcher::Now() {
  return RealClock::Instance().Now();
}

void RealTimeDispatcher::Post(Millis delay, std::function<void()> task) {
  Millis due = Now() + (delay > 0 ? delay : 0);
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // The sequence number separates equal due times: keys (500, 7) and (500, 8) run in that order.
    tasks_.emplace(std::make_pair(due, sequence_++), std::move(task));
  }
  changed_.notify_all();
}

void RealTimeDispatcher::Drain() {
  Millis now = Now();
  std::unique_lock lock(mutex_);
  // Must not be waited on from a task: running_ stays true until that task returns.
  changed_.wait(lock, [&] {
    return stopping_ || (!running_ && (tasks_.empty() || tasks_.begin()->first.first > now));
  });
}

bool RealTimeDispatcher::OnDispatcherThread() const {
  return std::this_thread::get_id() == thread_.get_id();
}

void RealTimeDispatcher::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      changed_.wait(lock);
      continue;
    }
    Millis due = tasks_.begin()->first.first;
    Millis now = Now();
    if (due > now) {
      changed_.wait_for(lock, std::chrono::milliseconds(due - now));
      continue;
    }
    auto task = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    running_ = true;
    // Unlocked during the task, so that it can call Post itself.
    lock.unlock();
    task();
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace orsa::platform
