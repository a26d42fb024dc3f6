#pragma once
// Images as the device receives them, with a version where the device looks for it.

#include <cstring>
#include <random>

#include "DeviceHarness.h"

namespace orsa::testing {

inline Bytes ImageWithVersion(devsim::Component component, uint16_t version, uint32_t seed = 7) {
  Bytes image(devsim::Layout(component).imageSize);
  std::mt19937 random(seed);
  for (uint8_t& byte : image) byte = static_cast<uint8_t>(random());
  if (component == devsim::Component::Dsp) {
    const std::string digits = std::to_string(version);
    std::memcpy(&image[131046], digits.data(), 3);
  } else {
    image[1114100] = static_cast<uint8_t>(version >> 8);
    image[1114101] = static_cast<uint8_t>(version);
  }
  return image;
}

// Writes every block, answering nothing but the acknowledgements' values.
inline std::vector<uint16_t> WriteImage(DeviceHarness& h, devsim::Component component,
                                        const Bytes& image, platform::Millis waitPerBlock = 0) {
  std::vector<uint16_t> values;
  for (uint32_t block = 0; block < devsim::BlockCount(component); ++block) {
    for (const Bytes& reply : h.WriteBlock(component, block, image, waitPerBlock)) {
      values.push_back(reply[7] == devsim::kReplyBlockAcknowledge ? reply[9] : 0x100 | reply[7]);
    }
  }
  return values;
}

}  // namespace orsa::testing
