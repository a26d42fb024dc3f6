#include "resources/FirmwareImages.h"

namespace orsa::resources {

std::span<const uint8_t> FirmwareImage(uint16_t) {
  return {};
}

}  // namespace orsa::resources
