/*
 * Checks the packing of 8-bit data into 7-bit bytes and the bulk dump message built around it,
 * byte by byte. A message is F0 43 7D 00, two length bytes, a 12-byte header, the packed data, a
 * checksum and F7. The header holds two four-character tags and the block number, and the length
 * counts header and packed data. The block number is also read back from finished messages, and
 * from damaged ones that must give none.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "protocol/BulkDump.h"

namespace orsa::protocol {
namespace {

using Bytes = std::vector<uint8_t>;

struct PackCase {
  const char* name;
  Bytes data;
  Bytes packed;
};

// Seven bytes become eight: their low seven bits, then a byte of their top bits with the first
// byte's at bit 6. The second group FF 7F 80 81 FE 10 00 has top bits 1011100, which is 0x5C.
TEST(SevenBitPacking, PacksEachGroupWithItsTopBitsLast) {
  const PackCase cases[] = {
      {"thirteen bytes, the last group filled with a zero",
       {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF, 0x7F, 0x80, 0x81, 0xFE, 0x10},
       {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x40, 0x7F, 0x7F, 0x00, 0x01, 0x7E, 0x10, 0x00,
        0x5C}},
      {"seven 0xFF bytes", Bytes(7, 0xFF), Bytes(8, 0x7F)},
      {"no data", {}, {}},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<uint8_t, kMaxBlockData> data{};
    data.fill(0xAA);  // what the padding must overwrite
    std::copy(c.data.begin(), c.data.end(), data.begin());
    std::array<uint8_t, kMaxBulkDumpSize> out{};
    const uint32_t written =
        PackSevenBit(data.data(), static_cast<uint32_t>(c.data.size()), out.data());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + written), c.packed);
  }
}

struct BuildResult {
  Bytes message;
  Bytes header;
};

// Copies the data into a staging buffer of full block size, as the builder expects, so the data
// must not be longer than kMaxBlockData.
BuildResult Build(uint16_t block, uint32_t componentTag, const Bytes& data) {
  std::array<uint8_t, kMaxBlockData> staging{};
  std::copy(data.begin(), data.end(), staging.begin());
  std::array<uint8_t, kBlockHeaderSize> header{};
  std::array<uint8_t, kMaxBulkDumpSize> message{};
  const uint32_t length = BuildBulkDump(block, kBulkTag, componentTag, staging,
                                        static_cast<uint32_t>(data.size()), header, message);
  return {Bytes(message.begin(), message.begin() + length), Bytes(header.begin(), header.end())};
}

TEST(BulkDump, BlockThreeHundredOfTheDspCarriesThreeBytes) {
  const BuildResult built = Build(300, TagValue("DSPF"), {0x01, 0x82, 0x03});
  // The length 0x00 0x14 is 20: 12 of header and 8 of packed data. Block 300 is 2 * 128 + 44, sent
  // as 02 2C. The body sums to 686, which is 46 modulo 128, so the checksum is 82, or 0x52.
  EXPECT_EQ(built.message, (Bytes{0xF0, 0x43, 0x7D, 0x00, 0x00, 0x14, 0x4B, 0x56, 0x5A, 0x32,
                                  0x44, 0x53, 0x50, 0x46, 0x02, 0x2C, 0x00, 0x00, 0x01, 0x02,
                                  0x03, 0x00, 0x00, 0x00, 0x00, 0x20, 0x52, 0xF7}));
  EXPECT_EQ(built.header,
            (Bytes{0x4B, 0x56, 0x5A, 0x32, 0x44, 0x53, 0x50, 0x46, 0x02, 0x2C, 0x00, 0x00}));
}

TEST(BulkDump, FullZeroBlockZeroOfMain) {
  const Bytes message = Build(0, TagValue("MSTR"), Bytes(448, 0)).message;
  ASSERT_EQ(message.size(), 532u);
  // 12 + 512 is 524, and 4 * 128 + 12 gives the two length bytes.
  EXPECT_EQ(message[4], 0x04);
  EXPECT_EQ(message[5], 0x0C);
  EXPECT_EQ(message[530], 0x0D);
  EXPECT_EQ(message[531], 0xF7);
}

TEST(BulkDump, LengthsAndBlockNumberBytes) {
  struct Case {
    uint16_t block;
    size_t dataLength;
    size_t messageLength;
    uint8_t lengthHigh, lengthLow, blockHigh, blockLow;
  };
  const Case cases[] = {
      {2486, 384, 460, 0x03, 0x44, 0x13, 0x36},  // tail of a Main or Sub image: 55 groups
      {292, 256, 316, 0x02, 0x34, 0x02, 0x24},   // tail of a DSP image: 37 groups
      {200, 448, 532, 0x04, 0x0C, 0x01, 0x48},
      {2487, 0, 20, 0x00, 0x0C, 0x13, 0x37},  // header only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    Bytes data(c.dataLength);
    // The values wrap from 0xFF to 0x00, so the longer blocks run through every byte value.
    std::iota(data.begin(), data.end(), uint8_t{0x70});  // top bits set in many bytes
    const Bytes message = Build(c.block, TagValue("SLAV"), data).message;
    ASSERT_EQ(message.size(), c.messageLength);
    EXPECT_EQ(message[4], c.lengthHigh);
    EXPECT_EQ(message[5], c.lengthLow);
    EXPECT_EQ(message[14], c.blockHigh);
    EXPECT_EQ(message[15], c.blockLow);
    EXPECT_EQ(BulkDumpBlockNumber(message), c.block);
    // Every byte inside the frame is 7-bit, and the body with its checksum sums to 0 modulo 128.
    uint32_t sum = 0;
    for (size_t i = 1; i + 1 < message.size(); ++i) {
      EXPECT_LT(message[i], 0x80) << "at " << i;
      if (i >= 6) sum += message[i];
    }
    EXPECT_EQ(sum % 128, 0u);
  }
}

TEST(BulkDump, OnlyAWholeBulkDumpHasABlockNumber) {
  const Bytes dump = Build(300, TagValue("DSPF"), {0x01, 0x82, 0x03}).message;
  Bytes cut = dump;
  // Takes out the checksum and leaves F7 at the end, so only the length field shows that the
  // message is short.
  cut.erase(cut.end() - 2);
  Bytes otherTag = dump;
  otherTag[9] = 0x33;  // "KVZ3"
  Bytes command = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x21, 0x00, 0x00, 0xF7};
  // Padded to the size of the dump, so that its length alone cannot be the reason it is turned
  // down.
  command.resize(dump.size(), 0x00);
  command.back() = 0xF7;
  for (const Bytes& message :
       {cut, otherTag, command, Bytes(dump.begin(), dump.begin() + 19), Bytes{}}) {
    EXPECT_EQ(BulkDumpBlockNumber(message), std::nullopt) << message.size();
  }
}

TEST(BulkDump, TagsKeepTheirReadingOrder) {
  // The first character is in the lowest byte: 'M' is 0x4D. Written out lowest byte first, the tag
  // reads "MSTR" in the message.
  EXPECT_EQ(TagValue("MSTR"), 0x5254534Du);
  EXPECT_EQ(TagValue("DSPF"), 0x46505344u);
  EXPECT_EQ(TagValue("SLAV"), 0x56414C53u);
}

}  // namespace
}  // namespace orsa::protocol
