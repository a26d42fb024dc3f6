#pragma once
// What the program relies on in the embedded firmware images: their ids, sizes and where each
// carries its version. Every other byte is sent to the device as it is.

#include <array>
#include <cstddef>
#include <cstdint>

namespace orsa::resources {

inline constexpr size_t kDspImageSize = 131072;
// Main and Sub images.
inline constexpr size_t kWordImageSize = 1114112;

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

inline constexpr std::array<FirmwareImageLayout, 5> kFirmwareImages{{
    {148, kDspImageSize},
    {149, kWordImageSize},
    {150, kDspImageSize},
    {151, kWordImageSize},
    {152, kWordImageSize},
}};

}  // namespace orsa::resources
