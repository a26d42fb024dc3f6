#pragma once
// Bulk-dump messages: one block of firmware in 7-bit packing with its header and checksum. The
// device decodes them; the encoder lets tests and tools write whole images to the device.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "devsim/ComponentLayout.h"

namespace orsa::devsim {

// Why a bulk dump was not taken; the value travels in the refusal reply.
enum class BulkDumpError : uint8_t {
  None = 0,
  Frame = 1,         // not F0 43 7D 0n ... F7, or a byte with its top bit set inside
  Length = 2,        // length bytes disagree with the message, or the body is not 12 + 8 x G
  Checksum = 3,      // body plus checksum is not a multiple of 128
  BulkTag = 4,       // the body does not start with "KVZ2"
  ComponentTag = 5,  // no such component (on this model)
  BlockNumber = 6,   // beyond the component's image
  DataLength = 7,    // the data does not fill the block it names
  Refused = 8,       // taken apart fine, but the device will not take it now
};

struct BulkDump {
  Component component = Component::Main;
  uint32_t block = 0;
  std::vector<uint8_t> data{};  // all unpacked bytes: a multiple of 7
};

struct BulkDumpDecoding {
  BulkDumpError error = BulkDumpError::None;
  // Known once the component tag has been read, so that a refusal can name the component.
  bool componentKnown = false;
  BulkDump dump{};
};

// Groups of 7 bytes become 8: the seven low parts, then their top bits (first byte's in bit 6).
// The data is filled up with zeros to a multiple of 7.
std::vector<uint8_t> PackSevenBit(std::span<const uint8_t> data);
// The reverse, for a multiple of 8 packed bytes.
std::vector<uint8_t> UnpackSevenBit(std::span<const uint8_t> packed);

std::vector<uint8_t> EncodeBulkDump(std::string_view componentTag, uint32_t block,
                                    std::span<const uint8_t> data);
// Checks the message in the order frame, length, checksum, bulk tag, component tag, and unpacks
// its data. Safe for any input.
BulkDumpDecoding DecodeBulkDump(std::span<const uint8_t> message);
// Whether a decoded dump names a block of its component's image and fills it; on success trims
// the data to the block's length.
BulkDumpError FitBlock(BulkDump& dump);

}  // namespace orsa::devsim
