#pragma once
// One of the window's worker threads: started with its job, and waited for either without limit
// or for a short while only. A worker may be inside a call into the MIDI system that does not
// return soon; the window then leaves it to end by itself.

#include <functional>
#include <memory>

#include "platform/Event.h"
#include "platform/Thread.h"

namespace orsa {

class WorkerThread {
 public:
  WorkerThread() = default;
  // Waits for a worker that is still running.
  ~WorkerThread() { Join(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `job` on a new thread; the previous worker must have been joined.
  void Start(std::function<void()> job);
  // Started and not yet joined; it may have ended meanwhile.
  bool Joinable() const { return thread_.joinable(); }
  // Waits until the worker has ended; nothing when none runs.
  void Join();
  // Joins the worker if it ends within `millis` of real time; true when no worker is left.
  bool JoinWithin(int millis);

 private:
  platform::Thread thread_;
  std::shared_ptr<platform::ManualResetEvent> ended_;
};

}  // namespace orsa
