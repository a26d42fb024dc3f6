#pragma once
// The device's firmware components as the device knows them: how each is addressed, tagged and
// sized, and where an installed image keeps its version.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orsa::devsim {

enum class Component : int { Main = 0, Dsp = 1, Sub = 2 };
inline constexpr int kMaxComponents = 3;

// Command messages name a component by this base plus its index.
inline constexpr uint8_t kFirstComponentAddress = 0x70;
// Firmware travels in blocks of this many bytes; an image ends with one shorter tail block.
inline constexpr uint32_t kBlockSize = 448;

struct ComponentLayout {
  std::string_view name;  // lower case, as the command line spells it
  std::string_view tag;   // four letters in every bulk-dump header
  uint32_t imageSize;
};

const ComponentLayout& Layout(Component component);
inline int Index(Component component) {
  return static_cast<int>(component);
}
inline uint8_t Address(Component component) {
  return static_cast<uint8_t>(kFirstComponentAddress + Index(component));
}

// Blocks of a whole image, the tail block included.
uint32_t BlockCount(Component component);
// Data bytes of `block`: kBlockSize, or the tail's length for the last block.
uint32_t BlockLength(Component component, uint32_t block);

std::optional<Component> ComponentFromAddress(uint8_t address);
std::optional<Component> ComponentFromTag(std::span<const uint8_t> tag);
std::optional<Component> ComponentFromName(std::string_view name);

// '1' has Main and DSP, '2' also Sub; 0 for anything else.
int ComponentCountOfModel(char model);

// The version an image carries, read where the device reads it: Main and Sub hold a 16-bit
// big-endian value (as received over the wire), DSP three ASCII digits.
uint16_t ReadImageVersion(Component component, std::span<const uint8_t> image);
// Byte sum modulo 65536.
uint16_t ByteSum(std::span<const uint8_t> bytes);

}  // namespace orsa::devsim
