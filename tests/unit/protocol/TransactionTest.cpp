/*
 * Runs the protocol's requests and its heartbeat handshake against a scripted device and checks
 * what is sent, which reply is accepted, and when a wait gives up. A table describes seven
 * requests to one component, and the same tests go through all of them: success just before the
 * limit, silence, wrong replies and an outdated reply. The remaining tests cover what differs
 * between requests, such as those that do not wait. Replies reach the protocol through a single
 * record that each new reply overwrites, so the order of answers matters. All times are virtual
 * milliseconds.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/GenericException.h"
#include "protocol/ErrorCodes.h"
#include "tests/unit/protocol/ProtocolFixture.h"

namespace orsa::protocol {
namespace {

using orsa::testing::Bytes;
using orsa::testing::CommandMessage;
using orsa::testing::HeartbeatMessage;
using orsa::testing::ScriptedPeer;

// One request transaction for the DSP (address 0x71): what it sends, what answers it, its limit
// and its error, and how to run it and read its result.
struct TransactionCase {
  const char* name;
  uint8_t command;
  uint8_t value;
  uint8_t reply;
  // True when the high value is part of the result; otherwise a reply must have a high value of 0
  // to be taken.
  bool acceptsValueHigh;
  int32_t limit;
  int32_t error;
  // Hands back the result the request stored, or throws what the request threw.
  std::function<int32_t(CDeviceProtocol&)> run;
};

// Component 1 is address 0x71. The two mode rows differ just in the value sent. A restart is
// answered by a mode report, 0x40, and a checksum request ends at 0x65, the last of its four
// replies.
const TransactionCase kTransactions[] = {
    {"version", 0x21, 0, 0x61, true, 5000, error::kNoVersionReply,
     [](CDeviceProtocol& p) {
       int32_t v = -1;
       p.RequestVersion(1, v);
       return v;
     }},
    {"mode confirmation", 0x00, 0, 0x40, false, 10000, error::kNoModeReply,
     [](CDeviceProtocol& p) {
       int32_t v = -1;
       p.RequestMode(1, 0, v);
       return v;
     }},
    {"mode change", 0x00, 1, 0x40, false, 10000, error::kNoModeReply,
     [](CDeviceProtocol& p) {
       int32_t v = -1;
       p.RequestMode(1, 1, v);
       return v;
     }},
    {"firmware deletion", 0x10, 0, 0x50, false, 30000, error::kNoDeletionReply,
     [](CDeviceProtocol& p) {
       int32_t v = -1;
       p.RequestFirmwareDeletion(1, v);
       return v;
     }},
    {"checksum confirmation", 0x12, 0, 0x52, false, 5000, error::kNoChecksumConfirmationReply,
     [](CDeviceProtocol& p) {
       int32_t v = -1;
       p.RequestChecksumConfirmation(1, v);
       return v;
     }},
    {"restart", 0x13, 0, 0x40, false, 10000, error::kNoModeReport,
     [](CDeviceProtocol& p) {
       int32_t v = -1;
       p.RequestRestart(1, v);
       return v;
     }},
    {"checksum", 0x22, 0, 0x65, false, 5000, error::kNoChecksumReply,
     [](CDeviceProtocol& p) {
       std::array<uint8_t, 4> v{};
       p.RequestChecksum(1, v);
       return int32_t{v[0]};
     }},
};

class TransactionTest : public orsa::testing::ProtocolFixture {
 protected:
  // Answers the request with `answers`, each `delay` ms after it arrived.
  void AnswerWith(std::vector<Bytes> answers, platform::Millis delay) {
    // The answers are copied into the script, which outlives this call. They all get the same
    // delay and so arrive in list order. An empty list makes the device silent and replaces the
    // script of the previous row.
    peer.script = [answers, delay](ScriptedPeer& device, const Bytes&) {
      for (const Bytes& a : answers) device.Send(a, delay);
    };
  }
  // Returns 0 when the request succeeded, which no expected error equals; the result itself is
  // dropped.
  int32_t ErrorOf(const TransactionCase& t) {
    try {
      t.run(protocol);
    } catch (const CGenericException& e) {
      return e.Code();
    }
    return 0;
  }
};

TEST_F(TransactionTest, SendsItsRequestAndTakesTheAnswerJustBeforeTheLimit) {
  for (const TransactionCase& t : kTransactions) {
    SCOPED_TRACE(t.name);
    peer.received.clear();
    // The rows share one fixture and its clock, so times are measured from the start of each row.
    const platform::Millis start = Now();
    AnswerWith({CommandMessage(0x71, t.reply, 0x00, 0x0D)}, t.limit - 1);
    EXPECT_EQ(t.run(protocol), 0x0D);
    EXPECT_EQ(Now() - start, t.limit - 1);
    ASSERT_EQ(peer.received.size(), 1u);
    EXPECT_EQ(peer.received[0].bytes, CommandMessage(0x71, t.command, 0x00, t.value));
  }
}

TEST_F(TransactionTest, RaisesItsErrorAtExactlyItsLimit) {
  for (const TransactionCase& t : kTransactions) {
    SCOPED_TRACE(t.name);
    AnswerWith({}, 0);
    const platform::Millis start = Now();
    EXPECT_EQ(ErrorOf(t), t.error);
    EXPECT_EQ(Now() - start, t.limit);
  }
}

TEST_F(TransactionTest, LeavesRepliesOfOtherAddressesCommandsAndValueHighWaiting) {
  for (const TransactionCase& t : kTransactions) {
    SCOPED_TRACE(t.name);
    // For the checksum row the changed command is 0x64, a real checksum reply but not the one that
    // ends the wait. For the deletion row it is 0x51, a block acknowledgement.
    std::vector<Bytes> wrong = {CommandMessage(0x70, t.reply, 0x00, 0x00),
                                CommandMessage(0x71, t.reply ^ 0x01, 0x00, 0x00)};
    // The version request is left out, because there a high value of 1 is a valid part of the
    // number.
    if (!t.acceptsValueHigh) wrong.push_back(CommandMessage(0x71, t.reply, 0x01, 0x00));
    AnswerWith(wrong, 1);
    EXPECT_EQ(ErrorOf(t), t.error);
  }
}

TEST_F(TransactionTest, AnAnswerRecordedBeforeTheRequestIsNotTaken) {
  for (const TransactionCase& t : kTransactions) {
    SCOPED_TRACE(t.name);
    peer.Send(CommandMessage(0x71, t.reply, 0x00, 0x00));
    clock.Advance(1);
    // Makes sure the early reply really was recorded; otherwise the timeout below would prove
    // nothing.
    ASSERT_EQ(protocol.replyCommand.load(), t.reply);
    AnswerWith({}, 0);
    EXPECT_EQ(ErrorOf(t), t.error);
  }
}

TEST_F(TransactionTest, VersionTakesAllFourteenBits) {
  AnswerWith({CommandMessage(0x71, 0x61, 0x01, 0x2C)}, 3);
  int32_t version = 0;
  protocol.RequestVersion(1, version);
  // 0x01 0x2C is 1 * 128 + 44. Two bytes of 0x7F give the largest value, 16383.
  EXPECT_EQ(version, 172);
  AnswerWith({CommandMessage(0x71, 0x61, 0x7F, 0x7F)}, 3);
  protocol.RequestVersion(1, version);
  EXPECT_EQ(version, 0x3FFF);
}

// Main reboots on these at once, taking its ports with it: nothing answers them.
TEST_F(TransactionTest, MainModeChangeAndRestartSendAndReturnWithoutWaiting) {
  int32_t mode = 42;
  protocol.RequestMode(0, 1, mode);
  protocol.RequestRestart(0, mode);
  // The caller's variable keeps its value, since no reply is read into it.
  EXPECT_EQ(mode, 42);
  EXPECT_EQ(Now(), 0);
  // The sends wait on the bus until the clock runs what is due, so the device has received nothing
  // before this.
  clock.RunDue();
  ASSERT_EQ(peer.received.size(), 2u);
  EXPECT_EQ(peer.received[0].bytes,
            (Bytes{0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x00, 0x00, 0x01, 0xF7}));
  EXPECT_EQ(peer.received[1].bytes, CommandMessage(0x70, 0x13, 0x00, 0x00));
}

TEST_F(TransactionTest, ChecksumHandsBackTheFourGroupsLastFirst) {
  // 0x65 has to come last, because it ends the wait and the four values are read at that moment.
  AnswerWith({CommandMessage(0x72, 0x62, 0, 0x0A), CommandMessage(0x72, 0x63, 0, 0x0B),
              CommandMessage(0x72, 0x64, 0, 0x0C), CommandMessage(0x72, 0x65, 0, 0x0D)},
             2);
  std::array<uint8_t, 4> nibbles{};
  protocol.RequestChecksum(2, nibbles);
  EXPECT_EQ(nibbles, (std::array<uint8_t, 4>{0x0D, 0x0C, 0x0B, 0x0A}));
  // Alone, the last reply leaves the other three as the earlier replies set them.
  AnswerWith({CommandMessage(0x72, 0x65, 0, 0x01)}, 2);
  protocol.RequestChecksum(2, nibbles);
  EXPECT_EQ(nibbles, (std::array<uint8_t, 4>{0x01, 0x0C, 0x0B, 0x0A}));
}

TEST_F(TransactionTest, ModeReportWaitSendsNothingAndTakesAReportAlreadyThere) {
  int32_t mode = -1;
  protocol.replyCommand = 0xFF;
  peer.Send(CommandMessage(0x72, 0x40, 0x00, 0x00), 7000);
  protocol.WaitForModeReport(2, mode);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(Now(), 7000);
  protocol.WaitForModeReport(2, mode);  // the same report, still recorded
  EXPECT_EQ(Now(), 7000);
  EXPECT_TRUE(peer.received.empty());
  // This wait does not clear the record itself, so without this line the old report would be
  // accepted a third time.
  protocol.replyCommand = 0xFF;
  const platform::Millis start = Now();
  try {
    protocol.WaitForModeReport(2, mode);
    ADD_FAILURE() << "no report, no error";
  } catch (const CGenericException& e) {
    EXPECT_EQ(e.Code(), error::kNoModeReport);
  }
  EXPECT_EQ(Now() - start, 10000);
}

// A wait sleeps until the reply, its limit or the progress's next step, whichever comes first,
// and ticks once at each of them.
TEST_F(TransactionTest, WaitsTickTheProgressWhenItsStepIsDueAndWhenTheyEnd) {
  int32_t result = 0;
  ticker.stepPeriod = 250;
  AnswerWith({CommandMessage(0x71, 0x50, 0, 0)}, 29000);
  protocol.RequestFirmwareDeletion(1, result);
  EXPECT_EQ(Now(), 29000);
  // 116 ticks: the last step falls on the moment of the reply, and the two together give one tick,
  // not two.
  EXPECT_EQ(ticker.ticks, 29000 / 250);
  EXPECT_EQ(ticker.blockTicks, 0);

  ticker.ticks = 0;
  ticker.stepPeriod.reset();
  AnswerWith({CommandMessage(0x71, 0x50, 0, 0)}, 29000);
  protocol.RequestFirmwareDeletion(1, result);
  EXPECT_EQ(ticker.ticks, 1) << "nothing to step: one tick, at the reply";
  const uint64_t waitsBefore = clock.WaitCount();
  AnswerWith({}, 0);
  EXPECT_THROW(protocol.RequestFirmwareDeletion(1, result), CGenericException);
  EXPECT_EQ(clock.WaitCount() - waitsBefore, 1u) << "a silent device costs one sleep";
}

class HeartbeatTest : public orsa::testing::ProtocolFixture {};

TEST_F(HeartbeatTest, AStoredHeartbeatSendsOnlyTheFollowUp) {
  peer.Send(HeartbeatMessage(0x32));
  clock.Advance(1);
  // The stored heartbeat satisfies the handshake at once, so the time stays at 1 and no heartbeat
  // request goes out.
  protocol.HeartbeatHandshake();
  EXPECT_EQ(Now(), 1);
  clock.RunDue();
  ASSERT_EQ(peer.received.size(), 1u);
  EXPECT_EQ(peer.received[0].bytes, CommandMessage(0x71, 0x28, 0, 0));
  EXPECT_EQ(protocol.componentCount.load(), 3);
}

TEST_F(HeartbeatTest, ASilentDeviceCostsTwoWaitsAndTheRequestThen1001) {
  try {
    protocol.HeartbeatHandshake();
    ADD_FAILURE() << "a silent device passed the handshake";
  } catch (const CGenericException& e) {
    EXPECT_EQ(e.Code(), error::kNoHeartbeat);
  }
  // 5000 ms of listening, then the request, then another 5000 ms.
  EXPECT_EQ(Now(), 10000);
  ASSERT_EQ(peer.received.size(), 1u);
  EXPECT_EQ(peer.received[0].at, 5000);
  EXPECT_EQ(peer.received[0].bytes, CommandMessage(0x70, 0x01, 0, 0));
}

TEST_F(HeartbeatTest, TheRequestedHeartbeatIsFollowedUp) {
  peer.script = [](ScriptedPeer& device, const Bytes& m) {
    if (ScriptedPeer::CommandOf(m) == 0x01) device.Send(HeartbeatMessage(0x31), 20);
  };
  protocol.HeartbeatHandshake();
  // The first wait runs its full 5000 ms before the request is sent, and the answer takes 20 more.
  EXPECT_EQ(Now(), 5020);
  EXPECT_EQ(protocol.modelCharacter.load(), 0x31);
  clock.RunDue();
  ASSERT_EQ(peer.received.size(), 2u);
  EXPECT_EQ(peer.received[1].bytes, CommandMessage(0x71, 0x28, 0, 0));
}

TEST_F(HeartbeatTest, InstalledVersionsOfModelOneAreReadDspFirst) {
  // The heartbeat must be in before the versions are read: model '1' sets the component count to
  // 2, which decides how many are asked.
  peer.Send(HeartbeatMessage(0x31));
  clock.Advance(1);
  peer.script = [](ScriptedPeer& device, const Bytes& m) {
    const uint8_t address = ScriptedPeer::AddressOf(m);
    device.Send(CommandMessage(address, 0x61, 0x01, address == 0x71 ? 0x2C : 0x10), 1);
  };
  // Starts with an entry that must disappear. The second run starts from the first run's result
  // and must again end with two entries, so the list is replaced and not added to.
  std::vector<ComponentVersion> installed = {{2, 1, 1}};
  for (int run = 0; run < 2; ++run) {
    protocol.ReadInstalledVersions(installed);
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0].kind, 1);
    EXPECT_EQ(installed[0].version, 172);
    EXPECT_EQ(installed[1].kind, 0);
    // 0x01 0x10 is 1 * 128 + 16.
    EXPECT_EQ(installed[1].version, 144);
  }
  ASSERT_EQ(peer.received.size(), 4u);
  EXPECT_EQ(peer.received[0].bytes, CommandMessage(0x71, 0x21, 0, 0));
  EXPECT_EQ(peer.received[1].bytes, CommandMessage(0x70, 0x21, 0, 0));
}

}  // namespace
}  // namespace orsa::protocol
