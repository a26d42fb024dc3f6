#pragma once
// What the protocol's waits need from the progress estimate: one step per poll, so that the
// remaining time keeps moving while the device is busy.

#include <cstdint>

namespace orsa::protocol {

class IProgressTicker {
 public:
  // `component` and `block` are -1 except after an acknowledged whole block.
  virtual void Tick(int32_t component, int32_t block) = 0;

 protected:
  ~IProgressTicker() = default;
};

}  // namespace orsa::protocol
