#pragma once
// The firmware images linked into the program, by resource id (type "bin").

#include <cstdint>
#include <span>

namespace orsa::resources {

// The bytes of the image with this id, read in place; empty for an unknown id.
std::span<const uint8_t> FirmwareImage(uint16_t id);

}  // namespace orsa::resources
