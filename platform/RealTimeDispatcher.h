#pragma once
// A thread that plays a platform's callback thread in real time: it runs posted tasks once they are
// due, one at a time, in time order.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Scheduler.h"

namespace orsa::platform {

class RealTimeDispatcher final : public IScheduler {
 public:
  RealTimeDispatcher();
  ~RealTimeDispatcher() override;  // drops pending tasks and joins the thread
  RealTimeDispatcher(const RealTimeDispatcher&) = delete;
  RealTimeDispatcher& operator=(const RealTimeDispatcher&) = delete;

  Millis Now() override;
  void Post(Millis delay, std::function<void()> task) override;
  // Waits until every task due by now has run (tasks due later stay queued).
  void Drain();
  bool OnDispatcherThread() const;

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<std::pair<Millis, uint64_t>, std::function<void()>> tasks_;
  uint64_t sequence_ = 0;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orsa::platform
