// Writes the placeholder firmware images the program embeds when no real images are given: each of
// the right size, filled with a fixed pseudo-random sequence and carrying the shipped version
// fields (110 for Main and Sub, "100" for the DSP) where the updater reads them.
//
// Usage: orsa_firmware_placeholders <output directory>; writes <id>.bin for each image.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "resources/FirmwareLayout.h"

namespace {

using orsa::resources::kDigitsVersionOffset;
using orsa::resources::kDspImageSize;
using orsa::resources::kFirmwareImages;
using orsa::resources::kWordVersionOffset;

// The sequence of an image is splitmix64 started at kSeed + image id, each output written low byte
// first. splitmix64 is fully defined here, so every compiler and library gives the same bytes.
constexpr uint64_t kSeed = 0x4B45535452454C00ull;

uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr uint16_t kShippedWordVersion = 110;
constexpr char kShippedDigitsVersion[] = "100";

std::vector<uint8_t> PlaceholderImage(uint16_t id, size_t size) {
  std::vector<uint8_t> bytes(size);
  uint64_t state = kSeed + id;
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t value = SplitMix64(state);
    for (size_t j = 0; j < 8 && i + j < size; ++j)
      bytes[i + j] = static_cast<uint8_t>(value >> (8 * j));
  }
  if (size == kDspImageSize) {
    for (size_t i = 0; i < sizeof(kShippedDigitsVersion) - 1; ++i) {
      bytes[kDigitsVersionOffset + i] = static_cast<uint8_t>(kShippedDigitsVersion[i]);
    }
  } else {
    // Stored low byte first; the updater swaps byte pairs before reading it.
    bytes[kWordVersionOffset] = static_cast<uint8_t>(kShippedWordVersion & 0xFF);
    bytes[kWordVersionOffset + 1] = static_cast<uint8_t>(kShippedWordVersion >> 8);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  for (const auto& image : kFirmwareImages) {
    const std::string path = std::string(argv[1]) + "/" + std::to_string(image.id) + ".bin";
    const std::vector<uint8_t> bytes = PlaceholderImage(image.id, image.size);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
