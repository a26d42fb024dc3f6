#pragma once
// The window's timers in real time: each tick is posted to the window as kWmTimer with the
// timer's id, from a dispatcher thread of its own.

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/RealTimeDispatcher.h"
#include "platform/Window.h"

namespace orsa::cli {

class WindowTimer {
 public:
  explicit WindowTimer(platform::IWindow& window) : window_(window) {}
  // Starts the timer, or starts it anew with this period.
  void Set(uint32_t id, int32_t periodMillis);
  void Kill(uint32_t id);

 private:
  void Schedule(uint32_t id, int32_t periodMillis, uint64_t generation);

  platform::IWindow& window_;
  std::mutex mutex_;
  // A tick goes out only while its timer is still in the generation that scheduled it.
  std::map<uint32_t, uint64_t> generations_;
  uint64_t nextGeneration_ = 1;
  // Last, so that its thread ends before the rest goes.
  platform::RealTimeDispatcher dispatcher_;
};

}  // namespace orsa::cli
