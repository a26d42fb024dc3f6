#pragma once
// The wait every exchange with the device uses: test once, then for each poll sleep until input
// may have brought what is awaited, the progress estimate is due for a step, or `limit` has
// passed since the start; step the progress estimate, give up once the limit has passed,
// otherwise test again. A wait given a cancel flag also ends, by throwing WaitCancelled, at the
// first poll that finds the flag set; it is woken when the flag is set.

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/Clock.h"
#include "protocol/ProgressTicker.h"

namespace orsa::protocol {

// What a cancelled wait throws: its caller is being stopped and has nothing to report.
struct WaitCancelled {};

template <typename Test>
bool PollUntil(IProgressTicker& progress, platform::Millis limit, Test&& test,
               const std::atomic<bool>* cancel = nullptr) {
  platform::IClock& clock = platform::Clock();
  const platform::Millis start = clock.Now();
  if (clock.Now() - start >= limit) return false;
  if (test()) return true;
  const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  const std::function<bool()> woken = [&] { return cancelled() || test(); };
  for (;;) {
    if (cancelled()) throw WaitCancelled{};
    const platform::Millis now = clock.Now();
    platform::Millis sleep = limit - (now - start);
    if (const std::optional<platform::Millis> due = progress.TickDue())
      sleep = std::min(sleep, std::max<platform::Millis>(*due - now, 0));
    clock.WaitUntil(sleep, woken);
    progress.Tick(-1, -1);
    if (clock.Now() - start >= limit) return false;
    if (test()) return true;
  }
}

}  // namespace orsa::protocol
