#include "devsim/BulkDump.h"

#include <algorithm>

#include "devsim/CommandMessage.h"

namespace orsa::devsim {
namespace {

constexpr uint8_t kBulkTag[] = {0x4B, 0x56, 0x5A, 0x32};  // "KVZ2"
constexpr size_t kHeaderLength = 12;                      // bulk tag, component tag, block, 0 0
constexpr size_t kFrameLength = 8;                        // F0 43 7D 0n, two length bytes, sum, F7
constexpr size_t kBodyOffset = 6;
constexpr size_t kGroupData = 7;
constexpr size_t kGroupPacked = 8;

uint8_t BodyChecksum(std::span<const uint8_t> body) {
  unsigned sum = 0;
  for (uint8_t byte : body) sum += byte;
  return static_cast<uint8_t>((0u - sum) & 0x7F);
}

}  // namespace

std::vector<uint8_t> PackSevenBit(std::span<const uint8_t> data) {
  std::vector<uint8_t> packed;
  packed.reserve((data.size() + kGroupData - 1) / kGroupData * kGroupPacked);
  for (size_t start = 0; start < data.size(); start += kGroupData) {
    uint8_t topBits = 0;
    for (size_t i = 0; i < kGroupData; ++i) {
      const uint8_t byte = start + i < data.size() ? data[start + i] : 0;
      packed.push_back(byte & 0x7F);
      topBits |= static_cast<uint8_t>((byte >> 7) << (kGroupData - 1 - i));
    }
    packed.push_back(topBits);
  }
  return packed;
}

std::vector<uint8_t> UnpackSevenBit(std::span<const uint8_t> packed) {
  std::vector<uint8_t> data;
  data.reserve(packed.size() / kGroupPacked * kGroupData);
  for (size_t start = 0; start + kGroupPacked <= packed.size(); start += kGroupPacked) {
    const uint8_t topBits = packed[start + kGroupData];
    for (size_t i = 0; i < kGroupData; ++i) {
      const uint8_t top = (topBits >> (kGroupData - 1 - i)) & 1;
      data.push_back(static_cast<uint8_t>((packed[start + i] & 0x7F) | (top << 7)));
    }
  }
  return data;
}

std::vector<uint8_t> EncodeBulkDump(std::string_view componentTag, uint32_t block,
                                    std::span<const uint8_t> data) {
  std::vector<uint8_t> body(std::begin(kBulkTag), std::end(kBulkTag));
  for (char letter : componentTag) body.push_back(static_cast<uint8_t>(letter));
  body.push_back(static_cast<uint8_t>((block >> 7) & 0x7F));
  body.push_back(static_cast<uint8_t>(block & 0x7F));
  body.push_back(0);
  body.push_back(0);
  const std::vector<uint8_t> packed = PackSevenBit(data);
  body.insert(body.end(), packed.begin(), packed.end());

  const size_t length = body.size();
  std::vector<uint8_t> message;
  message.reserve(length + kFrameLength);
  for (uint8_t byte :
       {kSysExStart, kManufacturer, kSubId, static_cast<uint8_t>(kClassBulkDump << 4),
        static_cast<uint8_t>((length >> 7) & 0x7F), static_cast<uint8_t>(length & 0x7F)}) {
    message.push_back(byte);
  }
  message.insert(message.end(), body.begin(), body.end());
  message.push_back(BodyChecksum(body));
  message.push_back(kSysExEnd);
  return message;
}

BulkDumpDecoding DecodeBulkDump(std::span<const uint8_t> message) {
  BulkDumpDecoding result;
  auto fail = [&result](BulkDumpError error) {
    result.error = error;
    return result;
  };

  if (message.size() < kFrameLength + kHeaderLength) return fail(BulkDumpError::Frame);
  if (message[0] != kSysExStart || message[1] != kManufacturer || message[2] != kSubId ||
      (message[3] >> 4) != kClassBulkDump || message.back() != kSysExEnd) {
    return fail(BulkDumpError::Frame);
  }
  const auto inner = message.subspan(1, message.size() - 2);
  if (std::any_of(inner.begin(), inner.end(), [](uint8_t byte) { return byte >= 0x80; })) {
    return fail(BulkDumpError::Frame);
  }

  const size_t length = static_cast<size_t>(message[4]) * 128 + message[5];
  if (length + kFrameLength != message.size() || (length - kHeaderLength) % kGroupPacked != 0) {
    return fail(BulkDumpError::Length);
  }
  const auto body = message.subspan(kBodyOffset, length);
  if (BodyChecksum(body) != message[kBodyOffset + length]) return fail(BulkDumpError::Checksum);
  if (!std::equal(std::begin(kBulkTag), std::end(kBulkTag), body.begin())) {
    return fail(BulkDumpError::BulkTag);
  }

  const auto component = ComponentFromTag(body.subspan(4, 4));
  if (!component) return fail(BulkDumpError::ComponentTag);
  result.componentKnown = true;
  result.dump.component = *component;

  result.dump.block = static_cast<uint32_t>(body[8]) * 128 + body[9];
  result.dump.data = UnpackSevenBit(body.subspan(kHeaderLength));
  return result;
}

BulkDumpError FitBlock(BulkDump& dump) {
  if (dump.block >= BlockCount(dump.component)) return BulkDumpError::BlockNumber;
  const size_t expected = BlockLength(dump.component, dump.block);
  if (dump.data.size() != (expected + kGroupData - 1) / kGroupData * kGroupData) {
    return BulkDumpError::DataLength;
  }
  dump.data.resize(expected);  // drops the zero fill of the last group
  return BulkDumpError::None;
}

}  // namespace orsa::devsim
