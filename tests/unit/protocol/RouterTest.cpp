/*
 * Feeds raw messages to the static callback that receives MIDI input and checks what it leaves in
 * the protocol object. No port or clock is needed, because the callback is called directly with
 * the object as its context. A message is either recorded as a command reply, recorded as a
 * heartbeat, or dropped with no change to the fields compared here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol/DeviceProtocol.h"
#include "tests/unit/protocol/ProtocolFixture.h"

namespace orsa::protocol {
namespace {

using orsa::testing::Bytes;

// What the handlers leave in the protocol object.
struct Recorded {
  // The defaults equal the state of a new protocol object, so a default Recorded stands for a
  // dropped message. A command of 0xFF means no reply has been recorded.
  int32_t model = -1;
  int32_t count = 0;
  uint8_t address = 0;
  uint8_t command = 0xFF;
  uint8_t valueHigh = 0;
  uint8_t valueLow = 0;
  bool operator==(const Recorded&) const = default;
};

Recorded Snapshot(const CDeviceProtocol& p) {
  return {p.modelCharacter.load(), p.componentCount.load(), p.replyAddress.load(),
          p.replyCommand.load(),   p.replyValueHigh.load(), p.replyValueLow.load()};
}

// Calls the router just as the port manager would, with the object passed as the context pointer.
void Route(CDeviceProtocol& p, const Bytes& message) {
  CDeviceProtocol::RouteIncomingMessage(&p, message.data(), static_cast<uint32_t>(message.size()));
}

struct RouteCase {
  const char* name;
  Bytes message;
  Recorded expected;
};

TEST(InputRouter, RecordsOrDropsEachMessage) {
  const Recorded untouched{};
  // The high half of byte 3 selects the kind, 1 for a command and 6 for a heartbeat, and the low
  // half is the device number, which may differ. A command needs at least 11 bytes and a heartbeat
  // at least 9; longer commands are still taken. Model '2' gives 3 components and model '1' gives
  // 2.
  const RouteCase cases[] = {
      {"DSP version reply",
       {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x71, 0x61, 0x01, 0x2C, 0xF7},
       {-1, 0, 0x71, 0x61, 0x01, 0x2C}},
      {"reply of device number 15",
       {0xF0, 0x43, 0x7D, 0x1F, 0x58, 0x32, 0x70, 0x40, 0x00, 0x01, 0xF7},
       {-1, 0, 0x70, 0x40, 0x00, 0x01}},
      {"bytes past offset 9 not examined",
       {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00},
       {-1, 0, 0x70, 0x50, 0x00, 0x00}},
      {"model '2' heartbeat",
       {0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x32, 0xF7},
       {0x32, 3, 0, 0xFF, 0, 0}},
      {"heartbeat of device number 1",
       {0xF0, 0x43, 0x7D, 0x61, 0x4B, 0x56, 0x5A, 0x31, 0xF7},
       {0x31, 2, 0, 0xFF, 0, 0}},
      {"class 0x2", {0xF0, 0x43, 0x7D, 0x20, 0x58, 0x32, 0x70, 0x40, 0x00, 0x00, 0xF7}, untouched},
      {"10-byte command", {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x40, 0x00, 0x00}, untouched},
      {"other model byte",
       {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x33, 0x70, 0x40, 0x00, 0x00, 0xF7},
       untouched},
      {"other manufacturer",
       {0xF0, 0x44, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x40, 0x00, 0x00, 0xF7},
       untouched},
      {"heartbeat of model '3'", {0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x33, 0xF7}, untouched},
      {"8-byte heartbeat", {0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x31}, untouched},
      {"heartbeat with another tag",
       {0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5B, 0x31, 0xF7},
       untouched},
      {"short message", {0x90, 0x40, 0x7F}, untouched},
  };
  orsa::testing::CountingTicker ticker;
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each row, so that nothing recorded by an earlier row can make a dropped
    // message look accepted.
    CDeviceProtocol protocol(ticker);
    Route(protocol, c.message);
    EXPECT_EQ(Snapshot(protocol), c.expected);
  }
}

TEST(InputRouter, EveryHeartbeatOverwritesTheModel) {
  orsa::testing::CountingTicker ticker;
  CDeviceProtocol protocol(ticker);
  // The model with three components comes first, so the count has to go down as well as up.
  Route(protocol, orsa::testing::HeartbeatMessage(0x32));
  Route(protocol, orsa::testing::HeartbeatMessage(0x31));
  EXPECT_EQ(protocol.modelCharacter.load(), 0x31);
  EXPECT_EQ(protocol.componentCount.load(), 2);
}

TEST(InputRouter, ChecksumRepliesKeepTheLowValueInTheirOwnSlots) {
  orsa::testing::CountingTicker ticker;
  CDeviceProtocol protocol(ticker);
  const uint8_t values[] = {0x1A, 0x0B, 0x0C, 0x0D};
  for (uint8_t i = 0; i < 4; ++i) {
    // Commands 0x62 to 0x65 fill slots 0 to 3. The first value, 0x1A, is wider than four bits and
    // is kept whole.
    Route(protocol, orsa::testing::CommandMessage(0x72, 0x62 + i, 0x00, values[i]));
  }
  // 0x61 lies just below the slot range: it is recorded as an ordinary reply and leaves slot 0
  // alone.
  Route(protocol, orsa::testing::CommandMessage(0x72, 0x61, 0x00, 0x33));
  EXPECT_EQ(protocol.checksumNibbles[0].load(), 0x1A);
  EXPECT_EQ(protocol.checksumNibbles[3].load(), 0x0D);
  EXPECT_EQ(protocol.replyCommand.load(), 0x61);
}

}  // namespace
}  // namespace orsa::protocol
