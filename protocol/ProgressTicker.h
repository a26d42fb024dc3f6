#pragma once
// What the protocol's waits need from the progress estimate: a step while the device is busy,
// so that the remaining time keeps moving, and when the next such step would move it.

#include <cstdint>
#include <optional>

#include "platform/Clock.h"

namespace orsa::protocol {

class IProgressTicker {
 public:
  // `component` and `block` are -1 except after an acknowledged whole block.
  virtual void Tick(int32_t component, int32_t block) = 0;
  // The moment from which a Tick(-1, -1) would change what the progress shows; none while only
  // an acknowledged block, or nothing at all, changes it (as for a ticker that shows nothing).
  virtual std::optional<platform::Millis> TickDue() const { return std::nullopt; }

 protected:
  ~IProgressTicker() = default;
};

}  // namespace orsa::protocol
