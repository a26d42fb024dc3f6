#include "devsim/ComponentLayout.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace orsa::devsim {
namespace {

constexpr std::array<ComponentLayout, kMaxComponents> kLayouts = {{
    {"main", "MSTR", 1114112},
    {"dsp", "DSPF", 131072},
    {"sub", "SLAV", 1114112},
}};

constexpr uint32_t kWordVersionOffset = 1114100;   // Main and Sub: high byte, then low byte
constexpr uint32_t kDigitsVersionOffset = 131046;  // DSP: three ASCII digits
constexpr uint32_t kVersionDigits = 3;

constexpr std::array<Component, kMaxComponents> kAll = {Component::Main, Component::Dsp,
                                                        Component::Sub};

}  // namespace

const ComponentLayout& Layout(Component component) {
  return kLayouts[Index(component)];
}

uint32_t BlockCount(Component component) {
  return (Layout(component).imageSize + kBlockSize - 1) / kBlockSize;
}

uint32_t BlockLength(Component component, uint32_t block) {
  const uint32_t size = Layout(component).imageSize;
  const uint32_t start = block * kBlockSize;
  if (start >= size) return 0;
  return std::min(kBlockSize, size - start);
}

std::optional<Component> ComponentFromAddress(uint8_t address) {
  if (address < kFirstComponentAddress || address >= kFirstComponentAddress + kMaxComponents) {
    return std::nullopt;
  }
  return kAll[address - kFirstComponentAddress];
}

std::optional<Component> ComponentFromTag(std::span<const uint8_t> tag) {
  for (Component component : kAll) {
    const std::string_view expected = Layout(component).tag;
    if (std::equal(tag.begin(), tag.end(), expected.begin(), expected.end())) return component;
  }
  return std::nullopt;
}

std::optional<Component> ComponentFromName(std::string_view name) {
  for (Component component : kAll) {
    if (Layout(component).name == name) return component;
  }
  return std::nullopt;
}

int ComponentCountOfModel(char model) {
  switch (model) {
    case '1':
      return 2;
    case '2':
      return 3;
    default:
      return 0;
  }
}

uint16_t ReadImageVersion(Component component, std::span<const uint8_t> image) {
  if (component == Component::Dsp) {
    if (image.size() < kDigitsVersionOffset + kVersionDigits) return 0;
    char digits[kVersionDigits + 1] = {};
    std::copy_n(image.begin() + kDigitsVersionOffset, kVersionDigits, digits);
    return static_cast<uint16_t>(std::atoi(digits));
  }
  if (image.size() < kWordVersionOffset + 2) return 0;
  return static_cast<uint16_t>(image[kWordVersionOffset] * 256 + image[kWordVersionOffset + 1]);
}

uint16_t ByteSum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (uint8_t byte : bytes) sum += byte;
  return static_cast<uint16_t>(sum);
}

}  // namespace orsa::devsim
