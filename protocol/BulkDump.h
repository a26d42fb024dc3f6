#pragma once
// Building the bulk-dump message that carries one firmware block:
//   F0 43 7D 00 lenHigh lenLow | body | checksum F7
// with the body made of a 12-byte block header (bulk tag, component tag, two 7-bit block-number
// bytes, two zero bytes) and the block's data in 7-bit packing. The checksum makes the body bytes
// sum to a multiple of 128.

#include <cstdint>
#include <optional>
#include <span>

namespace orsa::protocol {

inline constexpr uint32_t kMaxBlockData = 448;
inline constexpr uint32_t kPackGroupData = 7;
inline constexpr uint32_t kPackGroupSize = 8;
inline constexpr uint32_t kBlockHeaderSize = 12;
// Start, id, sub-id, class, two length bytes before the body; checksum and end after it.
inline constexpr uint32_t kBulkDumpBodyOffset = 6;
inline constexpr uint32_t kBulkDumpFrameSize = 8;
inline constexpr uint32_t kMaxBulkDumpSize =
    kBulkDumpFrameSize + kBlockHeaderSize + kMaxBlockData / kPackGroupData * kPackGroupSize;

// Tags are kept as 32-bit values whose bytes, least significant first, are the four letters in
// reading order ("MSTR" = 0x5254534D).
inline constexpr uint32_t TagValue(const char (&letters)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[3])) << 24;
}
inline constexpr uint32_t kBulkTag = TagValue("KVZ2");

// Packs `length` bytes of `data` into groups of 8 at `out`: the seven low-7-bit bytes, then one
// byte with their top bits (bit 6 from the first byte down to bit 0 from the seventh). The data is
// first zero-filled in place up to the next multiple of 7, so `data` must have room for that.
// Returns the number of bytes written.
uint32_t PackSevenBit(uint8_t* data, uint32_t length, uint8_t* out);

// Builds the header into `header` and the complete message into `message` for block `blockNumber`
// with `length` (at most kMaxBlockData) bytes of `data`, which is zero-filled in place as for
// PackSevenBit. Returns the message length, 20 when there is no data.
uint32_t BuildBulkDump(uint16_t blockNumber, uint32_t bulkTag, uint32_t componentTag,
                       std::span<uint8_t, kMaxBlockData> data, uint32_t length,
                       std::span<uint8_t, kBlockHeaderSize> header,
                       std::span<uint8_t, kMaxBulkDumpSize> message);

// The block number that `message` carries when it is a whole bulk dump of a firmware block (its
// frame, a length that matches, and the bulk tag); nothing for any other message.
std::optional<uint32_t> BulkDumpBlockNumber(std::span<const uint8_t> message);

}  // namespace orsa::protocol
