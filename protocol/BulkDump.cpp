#include "protocol/BulkDump.h"

#include <algorithm>
#include <cstring>

#include "protocol/MessageFormat.h"

namespace orsa::protocol {
namespace {

constexpr uint32_t kTopBit = 0x80;
// Within the block header: the bulk tag, the component tag, the block number's two 7-bit bytes.
constexpr uint32_t kBulkTagOffset = 0;
constexpr uint32_t kComponentTagOffset = 4;
constexpr uint32_t kBlockNumberHighOffset = 8;
constexpr uint32_t kBlockNumberLowOffset = 9;
constexpr uint32_t kLengthHighOffset = 4;
constexpr uint32_t kLengthLowOffset = 5;

void PutTag(uint8_t* out, uint32_t tag) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(tag >> (8 * i));
}

// The sum of a body's bytes, eight at a time: the even and the odd bytes of each word add up in
// four 16-bit lanes, which a body of at most kMaxBulkDumpSize bytes cannot overflow.
uint32_t SumBodyBytes(const uint8_t* body, uint32_t length) {
  constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
  static_assert(kMaxBulkDumpSize / sizeof(uint64_t) * 2 * 0xFF <= 0xFFFF);
  uint64_t lanes = 0;
  uint32_t i = 0;
  for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, body + i, sizeof(word));
    lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
  }
  uint32_t sum = static_cast<uint32_t>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) +
                                       ((lanes >> 32) & 0xFFFF) + (lanes >> 48));
  for (; i < length; ++i) sum += body[i];
  return sum;
}

}  // namespace

uint32_t PackSevenBit(uint8_t* data, uint32_t length, uint8_t* out) {
  const uint32_t groups = (length + kPackGroupData - 1) / kPackGroupData;
  std::fill(data + length, data + groups * kPackGroupData, uint8_t{0});
  for (uint32_t g = 0; g < groups; ++g) {
    const uint8_t* in = data + g * kPackGroupData;
    uint8_t* group = out + g * kPackGroupSize;
    uint8_t topBits = 0;
    for (uint32_t i = 0; i < kPackGroupData; ++i) {
      group[i] = in[i] & kDataMask;
      // Without a branch: on firmware bytes the top bit is a coin toss for the branch predictor.
      topBits |= static_cast<uint8_t>((in[i] & kTopBit) >> 7 << (kPackGroupData - 1 - i));
    }
    group[kPackGroupData] = topBits;
  }
  return groups * kPackGroupSize;
}

uint32_t BuildBulkDump(uint16_t blockNumber, uint32_t bulkTag, uint32_t componentTag,
                       std::span<uint8_t, kMaxBlockData> data, uint32_t length,
                       std::span<uint8_t, kBlockHeaderSize> header,
                       std::span<uint8_t, kMaxBulkDumpSize> message) {
  length = std::min(length, kMaxBlockData);
  PutTag(header.data() + kBulkTagOffset, bulkTag);
  PutTag(header.data() + kComponentTagOffset, componentTag);
  header[kBlockNumberHighOffset] = static_cast<uint8_t>((blockNumber >> 7) & kDataMask);
  header[kBlockNumberLowOffset] = static_cast<uint8_t>(blockNumber & kDataMask);
  header[10] = 0;
  header[11] = 0;

  uint8_t* body = message.data() + kBulkDumpBodyOffset;
  std::memcpy(body, header.data(), kBlockHeaderSize);
  const uint32_t bodyLength =
      kBlockHeaderSize + PackSevenBit(data.data(), length, body + kBlockHeaderSize);

  const uint32_t sum = SumBodyBytes(body, bodyLength);

  message[0] = kSysExStart;
  message[1] = kManufacturerId;
  message[2] = kSubId;
  message[3] = kClassBulkDump;
  message[kLengthHighOffset] = static_cast<uint8_t>((bodyLength >> 7) & kDataMask);
  message[kLengthLowOffset] = static_cast<uint8_t>(bodyLength & kDataMask);
  message[kBulkDumpBodyOffset + bodyLength] = static_cast<uint8_t>((0u - sum) & kDataMask);
  message[kBulkDumpBodyOffset + bodyLength + 1] = kSysExEnd;
  return bodyLength + kBulkDumpFrameSize;
}

std::optional<uint32_t> BulkDumpBlockNumber(std::span<const uint8_t> message) {
  if (message.size() < kBulkDumpFrameSize + kBlockHeaderSize || message[0] != kSysExStart ||
      message[1] != kManufacturerId || message[2] != kSubId ||
      (message[3] & kClassMask) != kClassBulkDump || message.back() != kSysExEnd) {
    return std::nullopt;
  }
  const uint32_t bodyLength =
      static_cast<uint32_t>(message[kLengthHighOffset]) << 7 | message[kLengthLowOffset];
  if (bodyLength + kBulkDumpFrameSize != message.size()) return std::nullopt;
  const uint8_t* header = message.data() + kBulkDumpBodyOffset;
  uint32_t tag = 0;
  for (int i = 0; i < 4; ++i) tag |= static_cast<uint32_t>(header[kBulkTagOffset + i]) << (8 * i);
  if (tag != kBulkTag) return std::nullopt;
  return static_cast<uint32_t>(header[kBlockNumberHighOffset] & kDataMask) << 7 |
         (header[kBlockNumberLowOffset] & kDataMask);
}

}  // namespace orsa::protocol
