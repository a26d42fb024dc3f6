/*
 * Sends firmware blocks to a scripted device and checks both the bytes that arrive and how the
 * wait for the acknowledgement ends. A test first points the protocol at an image, then may script
 * the answers, then sends a block and waits. The wait lasts 10000 ms per attempt; a refusal does
 * not end it but allows a resend once the time is up, at most three times. Time is virtual, so the
 * moments of resends and errors are exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/GenericException.h"
#include "protocol/BulkDump.h"
#include "protocol/ErrorCodes.h"
#include "tests/common/protocol/FailingSendDriver.h"
#include "tests/unit/protocol/ProtocolFixture.h"

namespace orsa::protocol {
namespace {

using orsa::testing::Bytes;
using orsa::testing::CommandMessage;
using orsa::testing::ScriptedPeer;

// 2486 whole blocks of 448 bytes and a tail of 384. The DSP image is 292 whole blocks and a tail
// of 256.
constexpr size_t kMainImageSize = 1114112;
constexpr size_t kDspImageSize = 131072;

Bytes Acknowledge(uint8_t value) {
  return CommandMessage(0x70, 0x51, 0x00, value);
}
// These four values are what the refusal record holds after such a message.
Bytes Refusal() {
  return CommandMessage(0x71, 0x7F, 0x02, 0x03);
}

class BlockTransferTest : public orsa::testing::ProtocolFixture {
 protected:
  // The protocol keeps raw pointers into the vector, the last one pointing at the final byte and
  // not past it. The size must not be zero, and the vector must not be reallocated while blocks
  // are sent.
  void UseImage(size_t size, uint32_t tag) {
    image.assign(size, 0xC3);
    protocol.imageFirst = image.data();
    protocol.imageLast = image.data() + image.size() - 1;
    protocol.componentTag = tag;
  }
  // Sends block `index` of `length` bytes and returns what reached the device.
  Bytes SendBlock(uint16_t index, uint16_t length) {
    peer.received.clear();
    protocol.blockIndex = index;
    protocol.blockLength = length;
    protocol.SendFirmwareBlock();
    // Delivers what is due now without moving the time, so a wait that follows starts at the
    // moment of sending.
    clock.RunDue();
    return peer.received.empty() ? Bytes{} : peer.received.back().bytes;
  }
  // Every bulk dump is answered with these messages, `delay` ms apart.
  void AnswerBlocksWith(std::vector<Bytes> answers) {
    peer.script = [answers](ScriptedPeer& device, const Bytes& m) {
      // Byte 3 is 0x00 in a bulk dump and 0x10 in a command, so commands get no answer here.
      if (m.size() < 4 || m[3] != 0x00) return;
      platform::Millis delay = 0;
      for (const Bytes& a : answers) device.Send(a, ++delay);
    };
  }
  // Returns the error code, or 0 when the wait ended with an acknowledgement.
  int32_t WaitError(uint8_t& value) {
    try {
      protocol.WaitBlockAcknowledge(value);
    } catch (const CGenericException& e) {
      return e.Code();
    }
    return 0;
  }

  std::vector<uint8_t> image;
};

TEST_F(BlockTransferTest, MessageLengthFollowsTheBlockAndTheImageWindow) {
  struct Case {
    const char* name;
    size_t imageSize;
    uint16_t index;
    uint16_t length;
    size_t messageLength;
  };
  // A message is 20 bytes plus 8 for each started group of 7 data bytes: 384 bytes make 55 groups,
  // so 440 + 20 = 460. A block that is too long or reaches outside the image is not shortened; it
  // goes out with no data, as 20 bytes. Block 292 with 257 bytes would end at 131073, one past the
  // DSP image.
  const Case cases[] = {
      {"whole block", kMainImageSize, 0, 448, 532},
      {"Main tail", kMainImageSize, 2486, 384, 460},
      {"DSP tail", kDspImageSize, 292, 256, 316},
      {"reaching one byte past the window", kDspImageSize, 292, 257, 20},
      {"past the window", kMainImageSize, 2487, 448, 20},
      {"longer than a block", kMainImageSize, 0, 449, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseImage(c.imageSize, TagValue("MSTR"));
    const Bytes message = SendBlock(c.index, c.length);
    ASSERT_EQ(message.size(), c.messageLength);
    EXPECT_EQ(message[14], (c.index >> 7) & 0x7F);
    EXPECT_EQ(message[15], c.index & 0x7F);
  }
}

TEST_F(BlockTransferTest, BlockCarriesTheImageBytesAndTheComponentTag) {
  UseImage(kDspImageSize, TagValue("DSPF"));
  image[200 * 448] = 0x01;
  image[200 * 448 + 1] = 0x82;
  const Bytes message = SendBlock(200, 448);
  EXPECT_EQ(
      Bytes(message.begin() + 6, message.begin() + 20),
      (Bytes{0x4B, 0x56, 0x5A, 0x32, 0x44, 0x53, 0x50, 0x46, 0x01, 0x48, 0x00, 0x00, 0x01, 0x02}));
  EXPECT_EQ(message[25], 0x3F);  // top bits of 01 82 C3 C3 C3 C3 C3
}

TEST_F(BlockTransferTest, ARefusalThenAnAcknowledgementIsTakenAtOnce) {
  UseImage(kMainImageSize, TagValue("MSTR"));
  AnswerBlocksWith({Refusal(), Acknowledge(0)});
  // Set to a value other than 0 to show that an acknowledgement resets it.
  protocol.resendCounter = 2;
  SendBlock(5, 448);
  uint8_t value = 0xEE;
  protocol.WaitBlockAcknowledge(value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(Now(), 2);
  EXPECT_EQ(peer.received.size(), 1u);
  EXPECT_EQ(protocol.resendCounter, 0);
  EXPECT_EQ(protocol.refusalRecord, (std::array<uint8_t, 4>{0x71, 0x7F, 0x02, 0x03}));
}

TEST_F(BlockTransferTest, ARefusalThenSilenceResendsAfterTheWholeWindow) {
  UseImage(kMainImageSize, TagValue("MSTR"));
  peer.script = [](ScriptedPeer& device, const Bytes& m) {
    if (m[3] != 0x00) return;
    // The current message is already counted, so a count of 1 means the first attempt.
    device.Send(device.received.size() == 1 ? Refusal() : Acknowledge(0), 1);
  };
  SendBlock(7, 448);
  uint8_t value = 0xEE;
  protocol.WaitBlockAcknowledge(value);
  ASSERT_EQ(peer.received.size(), 2u);
  EXPECT_EQ(peer.received[1].at, 10000);
  EXPECT_EQ(peer.received[1].bytes, peer.received[0].bytes);
  EXPECT_EQ(value, 0);
  // The resend cleared the record; the acknowledged attempt saw no refusal.
  EXPECT_EQ(protocol.refusalRecord, (std::array<uint8_t, 4>{}));
}

TEST_F(BlockTransferTest, ThreeResendsEachAfterARefusalThen1006) {
  UseImage(kMainImageSize, TagValue("MSTR"));
  AnswerBlocksWith({Refusal()});
  SendBlock(9, 448);
  uint8_t value = 0xEE;
  EXPECT_EQ(WaitError(value), error::kNoBulkDumpReply);
  // Four attempts, sent at 0, 10000, 20000 and 30000, each use up their whole window.
  EXPECT_EQ(Now(), 40000);
  ASSERT_EQ(peer.received.size(), 4u);
  EXPECT_EQ(peer.received[3].at, 30000);
  EXPECT_EQ(protocol.resendCounter, 3);
  EXPECT_EQ(value, 0xEE);
}

TEST_F(BlockTransferTest, SilenceAloneIs1006WithoutResend) {
  UseImage(kMainImageSize, TagValue("MSTR"));
  SendBlock(9, 448);
  uint8_t value = 0xEE;
  EXPECT_EQ(WaitError(value), error::kNoBulkDumpReply);
  EXPECT_EQ(Now(), 10000);
  EXPECT_EQ(peer.received.size(), 1u);
}

TEST_F(BlockTransferTest, AnAcknowledgementValueIsHandedBackUnchanged) {
  UseImage(kMainImageSize, TagValue("MSTR"));
  // Neither the address 0x72 nor the high value 1 keeps this from being taken; just the low value
  // is handed back.
  AnswerBlocksWith({CommandMessage(0x72, 0x51, 0x01, 0x05)});
  SendBlock(0, 448);
  uint8_t value = 0;
  protocol.WaitBlockAcknowledge(value);
  EXPECT_EQ(value, 0x05);
}

TEST_F(BlockTransferTest, OnlyTheGenericSendErrorRaises1013) {
  UseImage(kMainImageSize, TagValue("MSTR"));
  auto driver = std::make_shared<orsa::testing::FailingSendDriver>(bus.CreateDriver());
  platform::midi::SetDriver(driver);
  // The port manager is created again after the driver is replaced, so that the device is opened
  // through the failing one. The send result is changed only after the device is open.
  CreateMidiPortManager();
  ASSERT_TRUE(FindAndOpenDevice(&CDeviceProtocol::RouteIncomingMessage, &protocol));
  protocol.blockIndex = 0;
  protocol.blockLength = 448;
  driver->sendResult = platform::midi::kNoDriver;
  EXPECT_NO_THROW(protocol.SendFirmwareBlock());
  driver->sendResult = platform::midi::kError;
  try {
    protocol.SendFirmwareBlock();
    ADD_FAILURE() << "send error not raised";
  } catch (const CGenericException& e) {
    EXPECT_EQ(e.Code(), error::kMidiSend);
  }
}

}  // namespace
}  // namespace orsa::protocol
