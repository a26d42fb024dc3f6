#include "engine/FirmwareImageTable.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/Resources.h"
#include "resources/FirmwareLayout.h"

namespace orsa {
namespace {

// Which embedded image belongs to which model and component, and whether its 16-bit words are
// stored in the opposite byte order to the one they are sent in.
struct ImageResourceRow {
  int32_t modelCharacter;
  int32_t kind;
  uint16_t resourceId;
  bool swapBytePairs;
};

constexpr std::array<ImageResourceRow, 5> kImageResourceRows{{
    {'1', kComponentMain, 149, true},
    {'1', kComponentDsp, 148, false},
    {'2', kComponentMain, 151, true},
    {'2', kComponentDsp, 150, false},
    {'2', kComponentSub, 152, true},
}};

using resources::kDigitsVersionOffset;
using resources::kVersionDigitCount;
using resources::kWordVersionOffset;

// The smallest image that holds the version field of this kind.
size_t VersionFieldEnd(int32_t kind) {
  switch (kind) {
    case kComponentMain:
    case kComponentSub:
      return kWordVersionOffset + 2;
    case kComponentDsp:
      return kDigitsVersionOffset + kVersionDigitCount;
    default:
      return 0;
  }
}

uint64_t FoldLanes(uint64_t lanes) {
  return (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
}

std::mutex instanceMutex;
std::unique_ptr<CFirmwareImageTable> instance;

}  // namespace

bool CFirmwareImageTable::LoadImages(int32_t modelCharacter) {
  images_.clear();
  for (const ImageResourceRow& row : kImageResourceRows) {
    if (row.modelCharacter != modelCharacter) continue;
    std::span<const uint8_t> resource = platform::FindBinaryResource(row.resourceId);
    if (resource.empty() || resource.size() > size_t{std::numeric_limits<int32_t>::max()}) {
      return false;
    }
    FirmwareImage image;
    image.kind = row.kind;
    image.size = static_cast<int32_t>(resource.size());
    image.bytes.assign(resource.begin(), resource.end());
    if (row.swapBytePairs && !SwapBytePairs(image.bytes.data(), image.size)) return false;
    if (image.bytes.size() < VersionFieldEnd(row.kind)) return false;
    image.version = ReadImageVersion(row.kind, image.bytes);
    image.checksum = ComputeImageChecksum(image.bytes.data(), image.size);
    images_.push_back(std::move(image));
  }
  modelCharacter_ = modelCharacter;
  return true;
}

const FirmwareImage* CFirmwareImageTable::FindImage(int32_t kind) const {
  for (const FirmwareImage& image : images_) {
    if (image.kind == kind) return &image;
  }
  return nullptr;
}

bool CFirmwareImageTable::SwapBytePairs(uint8_t* bytes, int32_t length) {
  if (length < 0 || length % 2 != 0) return false;
  for (int32_t i = 0; i < length; i += 2) std::swap(bytes[i], bytes[i + 1]);
  return true;
}

uint16_t CFirmwareImageTable::ReadImageVersion(int32_t kind, std::span<const uint8_t> bytes) {
  const size_t end = VersionFieldEnd(kind);
  if (end == 0 || bytes.size() < end) return 0;
  if (kind == kComponentDsp) {
    std::array<char, kVersionDigitCount + 1> digits{};
    std::memcpy(digits.data(), bytes.data() + kDigitsVersionOffset, kVersionDigitCount);
    return static_cast<uint16_t>(std::atoi(digits.data()));
  }
  return static_cast<uint16_t>(bytes[kWordVersionOffset] * 256 + bytes[kWordVersionOffset + 1]);
}

uint16_t CFirmwareImageTable::ComputeImageChecksum(const uint8_t* bytes, int32_t length) {
  // Eight bytes at a time: the even-position and the odd-position bytes of each word are summed in
  // four 16-bit lanes each. A lane takes at most 256 words (256 * 255 < 65536) before it is folded
  // into the total, so no carry ever crosses into the next lane.
  constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
  constexpr size_t kWordsPerFold = 256;
  const size_t count = length > 0 ? static_cast<size_t>(length) : 0;
  const size_t words = count / sizeof(uint64_t);
  uint64_t total = 0;
  size_t word = 0;
  while (word < words) {
    const size_t stop = std::min(words, word + kWordsPerFold);
    uint64_t even = 0;
    uint64_t odd = 0;
    for (; word < stop; ++word) {
      uint64_t value;
      std::memcpy(&value, bytes + word * sizeof(uint64_t), sizeof(value));
      even += value & kLowBytes;
      odd += (value >> 8) & kLowBytes;
    }
    total += FoldLanes(even) + FoldLanes(odd);
  }
  for (size_t i = words * sizeof(uint64_t); i < count; ++i) total += bytes[i];
  return static_cast<uint16_t>(total);
}

CFirmwareImageTable& FirmwareImageTable() {
  std::lock_guard lock(instanceMutex);
  if (!instance) instance = std::make_unique<CFirmwareImageTable>();
  return *instance;
}

void DestroyFirmwareImageTable() {
  std::lock_guard lock(instanceMutex);
  instance.reset();
}

}  // namespace orsa
