#pragma once
// The wait every exchange with the device uses: test once, then for each poll wait up to 1 ms (or
// until input arrives), step the progress estimate, and give up once `limit` has passed since the
// start; otherwise test again. A wait given a cancel flag also ends, by throwing WaitCancelled,
// at the first poll that finds the flag set.

#include <atomic>

#include "platform/Clock.h"
#include "protocol/ProgressTicker.h"

namespace orsa::protocol {

inline constexpr platform::Millis kPollMillis = 1;

// What a cancelled wait throws: its caller is being stopped and has nothing to report.
struct WaitCancelled {};

template <typename Test>
bool PollUntil(IProgressTicker& progress, platform::Millis limit, Test&& test,
               const std::atomic<bool>* cancel = nullptr) {
  platform::IClock& clock = platform::Clock();
  const platform::Millis start = clock.Now();
  if (clock.Now() - start >= limit) return false;
  if (test()) return true;
  for (;;) {
    if (cancel != nullptr && cancel->load()) throw WaitCancelled{};
    clock.WaitForInput(kPollMillis);
    progress.Tick(-1, -1);
    if (clock.Now() - start >= limit) return false;
    if (test()) return true;
  }
}

}  // namespace orsa::protocol
