#pragma once
// What a JACK process callback works with, handed to it by other threads: published at any time,
// taken back once no cycle can still use it. The callback never waits; taking back waits for at
// most the cycle in progress.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace orsa::devsim {

template <typename T>
class CycleSlot {
 public:
  // On the process thread, around each cycle: what the cycle uses, null if nothing.
  T* Enter() {
    inCycle_.store(true);
    return current_.load();
  }
  void Leave() {
    cycles_.fetch_add(1);
    inCycle_.store(false);
  }

  // On any other thread.
  void Publish(T* value) { current_.store(value); }
  // Returns what was published, once no cycle uses it; later cycles see null. Not on the process
  // thread.
  T* Take() {
    T* const value = current_.exchange(nullptr);
    // A cycle that loaded `value` has marked itself before, and counts itself done after it.
    const uint64_t seen = cycles_.load();
    while (inCycle_.load() && cycles_.load() == seen) std::this_thread::sleep_for(kPoll);
    return value;
  }

 private:
  static constexpr auto kPoll = std::chrono::microseconds(50);  // a cycle lasts a millisecond or so

  // Sequentially consistent throughout: the callback's mark and load against Take's exchange
  // and check.
  std::atomic<T*> current_{nullptr};
  std::atomic<bool> inCycle_{false};
  std::atomic<uint64_t> cycles_{0};
};

}  // namespace orsa::devsim
