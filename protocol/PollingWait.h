#pragma once
// The wait every exchange with the device uses: test once, then for each poll wait up to 1 ms (or
// until input arrives), step the progress estimate, and give up once `limit` has passed since the
// start; otherwise test again.

#include "platform/Clock.h"
#include "protocol/ProgressTicker.h"

namespace orsa::protocol {

inline constexpr platform::Millis kPollMillis = 1;

template <typename Test>
bool PollUntil(IProgressTicker& progress, platform::Millis limit, Test&& test) {
  platform::IClock& clock = platform::Clock();
  const platform::Millis start = clock.Now();
  if (clock.Now() - start >= limit) return false;
  if (test()) return true;
  for (;;) {
    clock.WaitForInput(kPollMillis);
    progress.Tick(-1, -1);
    if (clock.Now() - start >= limit) return false;
    if (test()) return true;
  }
}

}  // namespace orsa::protocol
