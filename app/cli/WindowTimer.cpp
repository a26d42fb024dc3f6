#include "app/cli/WindowTimer.h"

#include "app/DialogControls.h"

namespace orsa::cli {

void WindowTimer::Set(uint32_t id, int32_t periodMillis) {
  uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = generations_[id] = nextGeneration_++;
  }
  Schedule(id, periodMillis, generation);
}

void WindowTimer::Kill(uint32_t id) {
  std::lock_guard lock(mutex_);
  generations_.erase(id);
}

void WindowTimer::Schedule(uint32_t id, int32_t periodMillis, uint64_t generation) {
  dispatcher_.Post(periodMillis, [this, id, periodMillis, generation] {
    {
      std::lock_guard lock(mutex_);
      auto it = generations_.find(id);
      if (it == generations_.end() || it->second != generation) return;
    }
    window_.Post(kWmTimer, id, 0);
    Schedule(id, periodMillis, generation);
  });
}

}  // namespace orsa::cli
