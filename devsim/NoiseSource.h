#pragma once
// Messages a host must ignore, put between the device's own: garbage, cut-short replies, replies
// of another class or with other model bytes, and timing clock. None can pass for a reply or a
// heartbeat.

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "devsim/Faults.h"

namespace orsa::devsim {

class NoiseSource {
 public:
  NoiseSource(double rate, uint32_t seed, std::vector<NoiseKind> kinds);

  // Decides, once per message the device sends, whether noise goes before it; `next` is that
  // message, which the short and foreign kinds are made from.
  std::optional<std::vector<uint8_t>> Before(const std::vector<uint8_t>& next);

  static std::vector<uint8_t> Make(NoiseKind kind, const std::vector<uint8_t>& next,
                                   std::mt19937& random);

 private:
  double rate_;
  std::vector<NoiseKind> kinds_;
  std::mt19937 random_;
};

}  // namespace orsa::devsim
