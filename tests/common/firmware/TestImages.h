#pragma once
// A resource set of small-to-full-size firmware images that the tests shape at will, installed in
// place of the linked images for the life of the object.

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Resources.h"
#include "resources/FirmwareLayout.h"

namespace orsa::testing {

class TestImages : public platform::IBinaryResources {
 public:
  std::span<const uint8_t> Find(uint16_t id) override {
    const auto found = images.find(id);
    if (found == images.end()) return {};
    return found->second;
  }

  // A Main or Sub image as stored: its version low byte first.
  static std::vector<uint8_t> WordImage(uint16_t storedVersion, uint8_t seed,
                                        size_t size = resources::kWordImageSize) {
    std::vector<uint8_t> bytes = Pattern(size, seed);
    bytes[resources::kWordVersionOffset] = static_cast<uint8_t>(storedVersion & 0xFF);
    bytes[resources::kWordVersionOffset + 1] = static_cast<uint8_t>(storedVersion >> 8);
    return bytes;
  }

  static std::vector<uint8_t> DspImage(std::string_view digits, uint8_t seed,
                                       size_t size = resources::kDspImageSize) {
    std::vector<uint8_t> bytes = Pattern(size, seed);
    for (size_t i = 0; i < digits.size(); ++i) {
      bytes[resources::kDigitsVersionOffset + i] = static_cast<uint8_t>(digits[i]);
    }
    return bytes;
  }

  // Bytes that differ from their neighbours, so that a missing or extra swap shows.
  static std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    return bytes;
  }

  std::map<uint16_t, std::vector<uint8_t>> images;

 private:
  platform::ScopedBinaryResources installed_{*this};
};

}  // namespace orsa::testing
