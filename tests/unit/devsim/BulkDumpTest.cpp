// The device's reading of the byte sequences that the protocol pins down.

#include <gtest/gtest.h>

#include "DeviceHarness.h"

namespace orsa::devsim {
namespace {

using testing::Bytes;
using testing::DeviceHarness;
using testing::Reply;

// The length bytes 00 14 give 20, the count from the tag at index 6 up to the checksum. The block
// number 02 2C is 2 * 128 + 44 = 300. The one packed group is 01 02 03 00 00 00 00 followed by 20,
// the byte that holds the top bits. The bytes from index 6 to the checksum sum to 686, which is 46
// modulo 128, so the checksum is 128 - 46 = 82, or 0x52.
const Bytes kDspBlock300 = {0xF0, 0x43, 0x7D, 0x00, 0x00, 0x14, 0x4B, 0x56, 0x5A, 0x32,
                            0x44, 0x53, 0x50, 0x46, 0x02, 0x2C, 0x00, 0x00, 0x01, 0x02,
                            0x03, 0x00, 0x00, 0x00, 0x00, 0x20, 0x52, 0xF7};

// In the top-bit byte 0x20 only bit 5 is set. Bit 6 belongs to the first data byte, so bit 5 turns
// the second from 0x02 into 0x82. Decoding returns the whole group of seven, with the four filler
// zeros, because the message does not say how many bytes were meant.
TEST(BulkDump, TheDspBlock300ExampleDecodesToItsThreeBytes) {
  const BulkDumpDecoding decoding = DecodeBulkDump(kDspBlock300);
  ASSERT_EQ(decoding.error, BulkDumpError::None);
  EXPECT_EQ(decoding.dump.component, Component::Dsp);
  EXPECT_EQ(decoding.dump.block, 300u);
  EXPECT_EQ(decoding.dump.data, (Bytes{0x01, 0x82, 0x03, 0, 0, 0, 0}));
  EXPECT_EQ(EncodeBulkDump("DSPF", 300, Bytes{0x01, 0x82, 0x03}), kDspBlock300);
}

// Seven bytes become eight: their low seven bits, then a byte with their top bits, the first in
// bit 6. In the second group FF 7F 80 81 FE 10 and a filler zero have top bits 1 0 1 1 1 0 0,
// which is 0x5C. Thirteen bytes therefore come back as fourteen.
TEST(BulkDump, PackingExamplesRoundTrip) {
  const Bytes thirteen = {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                          0xFF, 0x7F, 0x80, 0x81, 0xFE, 0x10};
  const Bytes packed = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x40,
                        0x7F, 0x7F, 0x00, 0x01, 0x7E, 0x10, 0x00, 0x5C};
  EXPECT_EQ(PackSevenBit(thirteen), packed);
  Bytes filled = thirteen;
  filled.push_back(0);
  EXPECT_EQ(UnpackSevenBit(packed), filled);

  EXPECT_EQ(PackSevenBit(Bytes(7, 0xFF)), Bytes(8, 0x7F));
}

// 200 is 1 * 128 + 72, high part first, so the bytes are 0x01 and 0x48. A single MIDI data byte
// could not carry more than 127.
TEST(BulkDump, BlockNumberTravelsAsTwoSevenBitBytes) {
  const Bytes message = EncodeBulkDump("MSTR", 200, Bytes(kBlockSize, 0));
  EXPECT_EQ(message[14], 0x01);
  EXPECT_EQ(message[15], 0x48);
}

// A message is 20 bytes of frame, header and checksum plus eight for each group of up to seven
// data bytes. 532 means 64 groups, 460 means 55 and 316 means 37.
TEST(BulkDump, TailBlocksFitAndMessageLengthsMatch) {
  struct Case {
    Component component;
    uint32_t block;
    size_t messageLength;
  } cases[] = {{Component::Main, 0, 532},
               {Component::Main, 2486, 460},
               {Component::Sub, 2486, 460},
               {Component::Dsp, 292, 316}};
  for (const Case& c : cases) {
    const Bytes message = EncodeBulkDump(Layout(c.component).tag, c.block,
                                         Bytes(BlockLength(c.component, c.block), 0xA5));
    EXPECT_EQ(message.size(), c.messageLength);
    BulkDumpDecoding decoding = DecodeBulkDump(message);
    ASSERT_EQ(decoding.error, BulkDumpError::None);
    // FitBlock also cuts the filler off the decoded data, which is why the data is compared only
    // after it has run.
    ASSERT_EQ(FitBlock(decoding.dump), BulkDumpError::None);
    EXPECT_EQ(decoding.dump.data, Bytes(BlockLength(c.component, c.block), 0xA5));
  }
}

TEST(BulkDump, DamagedMessagesAreToldApart) {
  const Bytes good = EncodeBulkDump("MSTR", 5, Bytes(kBlockSize, 0x11));
  auto changed = [&good](size_t at, uint8_t value) {
    Bytes message = good;
    message[at] = value;
    return message;
  };
  // The checksum is the negated sum of the bytes from index 6 up to itself, modulo 128. Unsigned
  // wrap-around is harmless here, since 128 divides the range of unsigned. Resealing leaves the
  // changed tag as the only thing wrong.
  auto resealed = [](Bytes message) {  // a fresh checksum over a changed body
    unsigned sum = 0;
    for (size_t i = 6; i < message.size() - 2; ++i) sum += message[i];
    message[message.size() - 2] = (0u - sum) & 0x7F;
    return message;
  };
  // Removes exactly one packed group before the checksum. The old checksum no longer fits either,
  // so the expected Length error shows that the length is judged first.
  Bytes shortened = good;
  shortened.erase(shortened.end() - 10, shortened.end() - 2);

  struct Case {
    const char* what;
    Bytes message;
    BulkDumpError error;
  } cases[] = {
      {"no end byte", changed(good.size() - 1, 0x00), BulkDumpError::Frame},
      {"other manufacturer", changed(1, 0x41), BulkDumpError::Frame},
      {"command class", changed(3, 0x10), BulkDumpError::Frame},
      {"top bit inside", changed(100, 0x81), BulkDumpError::Frame},
      {"too short for a header", Bytes{0xF0, 0x43, 0x7D, 0x00, 0x00, 0x0C, 0xF7},
       BulkDumpError::Frame},
      {"length bytes disagree", changed(5, 0x0D), BulkDumpError::Length},
      {"a group cut off", shortened, BulkDumpError::Length},
      {"wrong checksum", changed(good.size() - 2, good[good.size() - 2] ^ 0x01),
       BulkDumpError::Checksum},
      {"a data byte changed", changed(40, good[40] ^ 0x01), BulkDumpError::Checksum},
      {"bulk tag KVZ3", resealed(changed(9, 0x33)), BulkDumpError::BulkTag},
      {"unknown component tag", resealed(changed(10, 'X')), BulkDumpError::ComponentTag},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeBulkDump(c.message).error, c.error) << c.what;
  }
}

// These messages are well formed, so DecodeBulkDump accepts them and only FitBlock, which knows
// the image layout, turns them down. The DSP image ends with block 292, so 300 lies beyond it.
TEST(BulkDump, BlocksThatDoNotFitTheirImageAreTold) {
  struct Case {
    const char* what;
    Bytes message;
    BulkDumpError error;
  } cases[] = {
      {"beyond the DSP image", kDspBlock300, BulkDumpError::BlockNumber},
      {"no data", EncodeBulkDump("MSTR", 3, {}), BulkDumpError::DataLength},
      {"a whole block as tail", EncodeBulkDump("DSPF", 292, Bytes(kBlockSize, 0)),
       BulkDumpError::DataLength},
      {"a tail length mid-image", EncodeBulkDump("SLAV", 7, Bytes(384, 0)),
       BulkDumpError::DataLength},
  };
  for (const Case& c : cases) {
    BulkDumpDecoding decoding = DecodeBulkDump(c.message);
    ASSERT_EQ(decoding.error, BulkDumpError::None) << c.what;
    EXPECT_EQ(FitBlock(decoding.dump), c.error) << c.what;
  }
}

// The second version belongs to the DSP. 172 is 1 * 128 + 44, so the reply carries 01 2C.
TEST(DeviceAnswers, TheDspVersionRequestWithA0x61Reply) {
  DeviceHarness h({.versions = {110, 172, 110}});
  const Bytes request = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x71, 0x21, 0x00, 0x00, 0xF7};
  EXPECT_EQ(
      h.Send(request),
      (std::vector<Bytes>{{0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x71, 0x61, 0x01, 0x2C, 0xF7}}));
}

// Main must be in update mode for the block to be taken. The length 04 0C is 4 * 128 + 12 = 524,
// the message without its first six and last two bytes.
TEST(DeviceAnswers, TheAllZeroMainBlock0WithAnAcknowledgement) {
  DeviceHarness h({.modes = {1, 0, 0}});
  const Bytes message = EncodeBulkDump("MSTR", 0, Bytes(kBlockSize, 0));
  ASSERT_EQ(message.size(), 532u);
  EXPECT_EQ(message[4], 0x04);
  EXPECT_EQ(message[5], 0x0C);
  EXPECT_EQ(message[530], 0x0D);
  EXPECT_EQ(h.Send(message), (std::vector<Bytes>{Reply(0x70, 0x51, 0)}));
  EXPECT_EQ(h.device->Counters(Component::Main).blocksWritten, 1);
}

// One more than the right checksum, 0x0D, is enough for a refusal, and the block must not reach
// the flash count.
TEST(DeviceAnswers, ADumpWithAWrongChecksumWithARefusal) {
  DeviceHarness h({.modes = {1, 0, 0}});
  Bytes message = EncodeBulkDump("MSTR", 0, Bytes(kBlockSize, 0));
  message[530] = 0x0E;
  EXPECT_EQ(h.Send(message), (std::vector<Bytes>{Reply(0x70, 0x7F, 3)}));
  EXPECT_EQ(h.device->Counters(Component::Main).blocksWritten, 0);
}

// Each message departs from a valid eleven-byte request in one respect, apart from the lone
// realtime byte. In byte 3 only the high half is the class, so 0x20 is ignored while 0x1F below
// gets an answer.
TEST(DeviceAnswers, NothingToMessagesThatAreNotRequests) {
  DeviceHarness h;
  const Bytes messages[] = {
      {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x71, 0x21, 0x00, 0xF7},        // 10 bytes
      {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x33, 0x71, 0x21, 0x00, 0x00, 0xF7},  // other model bytes
      {0xF0, 0x43, 0x7D, 0x20, 0x58, 0x32, 0x71, 0x21, 0x00, 0x00, 0xF7},  // other class
      {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x73, 0x21, 0x00, 0x00, 0xF7},  // no such address
      {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x71, 0x01, 0x00, 0x00, 0xF7},  // heartbeat not at Main
      {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x71, 0x7E, 0x00, 0x00, 0xF7},  // unknown command
      {0xF8},
  };
  for (const Bytes& message : messages) EXPECT_TRUE(h.Send(message).empty());
  // A request with another device number is still one.
  EXPECT_EQ(h.Send({0xF0, 0x43, 0x7D, 0x1F, 0x58, 0x32, 0x71, 0x21, 0x00, 0x00, 0xF7}).size(), 1u);
}

}  // namespace
}  // namespace orsa::devsim
