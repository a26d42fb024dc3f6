#pragma once
// What the program relies on in the embedded firmware images: their ids, sizes and where each
// carries its version. Every other byte is sent to the device as it is.

#include <array>
#include <cstddef>
#include <cstdint>

#include "resources/FirmwareImageList.h"

namespace orsa::resources {

inline constexpr size_t kDspImageSize = ORSA_DSP_IMAGE_SIZE;
// Main and Sub images.
inline constexpr size_t kWordImageSize = ORSA_WORD_IMAGE_SIZE;

// Main and Sub: a 16-bit version whose high byte, once the image's byte pairs are swapped into
// sending order, is at this offset and its low byte right after. As stored, the low byte comes
// first.
inline constexpr size_t kWordVersionOffset = 1114100;
// DSP: three ASCII decimal digits.
inline constexpr size_t kDigitsVersionOffset = 131046;
inline constexpr size_t kVersionDigitCount = 3;

struct FirmwareImageLayout {
  uint16_t id;
  size_t size;
};

#define ORSA_IMAGE_LAYOUT(id, size) FirmwareImageLayout{id, size},
inline constexpr auto kFirmwareImages = std::to_array({ORSA_FIRMWARE_IMAGES(ORSA_IMAGE_LAYOUT)});
#undef ORSA_IMAGE_LAYOUT

}  // namespace orsa::resources
