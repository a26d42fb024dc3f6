#pragma once
// How long the device takes: to answer, to erase, to take in each block, to restart and reboot.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devsim/ComponentLayout.h"
#include "platform/Clock.h"

namespace orsa::devsim {

using platform::Millis;

struct TimingProfile {
  std::string name{};
  Millis replyDelay = 0;                               // any plain request
  std::array<Millis, kMaxComponents> writeDuration{};  // a whole image, spread over its blocks
  std::array<Millis, kMaxComponents> eraseDuration{};
  Millis restartDuration = 0;  // DSP and Sub: restart request to mode report
  Millis rebootDuration = 0;   // Main: ports gone to ports back

  // Delay before block `block` is acknowledged. The blocks of an image add up to exactly its
  // write duration.
  Millis BlockDelay(Component component, uint32_t block) const;

  static TimingProfile Instant();
  static TimingProfile Fast();
  static TimingProfile Realistic();
  static std::optional<TimingProfile> Named(std::string_view name);
};

}  // namespace orsa::devsim
