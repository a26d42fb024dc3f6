// The stress run's judge of a run's logs, on small logs written in the two programs' formats:
// it must catch every read-back, loss and double, and pass the losses that happen legitimately.

#include <gtest/gtest.h>

#include <map>

#include "platform/session/SessionFormat.h"
#include "tests/e2e/stress/ExchangeCheck.h"

namespace orsa::testing {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kBlockLength = 532;

Bytes Command(uint8_t address, uint8_t command, uint8_t value) {
  return {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, address, command, 0x00, value, 0xF7};
}

Bytes Block(uint8_t number) {
  Bytes bytes(kBlockLength, 0x11);
  const Bytes head = {0xF0, 0x43, 0x7D, 0x00, 0x04, 0x0C, 'K',  'V',
                      'Z',  '2',  'M',  'S',  'T',  'R',  0x00, number};
  std::copy(head.begin(), head.end(), bytes.begin());
  bytes.back() = 0xF7;
  return bytes;
}

Bytes Damaged(Bytes block) {
  block[kBlockLength / 2] ^= 0x01;
  return block;
}

const std::map<std::string, Bytes>& Vocabulary() {
  static const std::map<std::string, Bytes> words = {
      {"heartbeat", {0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x32, 0x00, 0xF7}},
      {"follow-up", Command(0x71, 0x28, 0)},
      {"version?", Command(0x70, 0x21, 0)},
      {"version", Command(0x70, 0x61, 100)},
      {"mode?", Command(0x70, 0x00, 0)},
      {"mode", Command(0x70, 0x40, 0)},
      {"update-mode!", Command(0x70, 0x00, 1)},
      {"restart!", Command(0x70, 0x13, 0)},
      {"block0", Block(0)},
      {"block1", Block(1)},
      {"block1-damaged", Damaged(Block(1))},
      {"ack", Command(0x70, 0x51, 0)},
      {"refusal", Command(0x70, 0x7F, 1)},
  };
  return words;
}

// "send WORD" and "recv WORD" as a session recording shows them, after the header and among a
// program's other output; the device's gives firmware blocks as their summaries.
std::vector<std::string> SessionLog(const std::vector<std::string>& events, bool deviceSide,
                                    const std::vector<std::string>& before) {
  namespace ps = platform::session;
  std::vector<std::string> lines = before;
  lines.push_back(ps::FormatHeader({deviceSide ? "orsa-devsim 1.0" : "orsa-updater-cli 1.0", "2"}));
  lines.push_back("1\t+\tORSA70M/ORSA70MX");
  int64_t micros = 600;
  for (const std::string& event : events) {
    const Bytes& bytes = Vocabulary().at(event.substr(5));
    const bool fromThisSide = event.starts_with("send");
    ps::SessionEvent line{
        .micros = micros++,
        .kind = fromThisSide != deviceSide ? ps::EventKind::kToDevice : ps::EventKind::kFromDevice,
        .port = "ORSA70M/ORSA70MX"};
    if (deviceSide && bytes.size() == kBlockLength) {
      line.block = ps::SummarizeBlock(bytes[15], bytes);
    } else {
      line.bytes = bytes;
    }
    lines.push_back(ps::FormatEvent(line));
    if (!deviceSide) lines.push_back("Writing...");
  }
  return lines;
}

std::vector<std::string> UpdaterLog(const std::vector<std::string>& events) {
  return SessionLog(events, false, {"Connecting..."});
}

std::vector<std::string> DeviceLog(const std::vector<std::string>& events) {
  return SessionLog(events, true, {"orsa-devsim: model '2' on port \"ORSA70M/ORSA70MX\""});
}

struct ExchangeCase {
  const char* name;
  std::vector<std::string> updater;
  std::vector<std::string> device;
  const char* finding;  // a part of the first finding's text; empty: none
};

void PrintTo(const ExchangeCase& c, std::ostream* out) {
  *out << c.name;
}

class ExchangeCheckTest : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ExchangeCheckTest, JudgesTheRun) {
  const ExchangeCase& c = GetParam();
  const std::vector<Finding> findings = CheckExchange(ParseUpdaterTrace(UpdaterLog(c.updater)),
                                                      ParseDeviceTranscript(DeviceLog(c.device)));
  if (std::string(c.finding).empty()) {
    for (const Finding& finding : findings) ADD_FAILURE() << finding.text;
  } else {
    ASSERT_FALSE(findings.empty());
    EXPECT_NE(findings.front().text.find(c.finding), std::string::npos) << findings.front().text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, ExchangeCheckTest,
    ::testing::Values(
        // Heartbeats unheard before the first request, after the last request but one and while
        // the device restarts are no loss.
        ExchangeCase{
            "HeartbeatsUnheardAroundConnections",
            {"recv heartbeat", "send follow-up", "send version?", "recv version", "recv heartbeat",
             "send mode?", "recv mode", "send update-mode!", "send mode?", "recv mode",
             "send restart!"},
            {"send heartbeat", "send heartbeat", "recv follow-up", "recv version?", "send version",
             "send heartbeat", "recv mode?", "send mode", "send heartbeat", "recv update-mode!",
             "send heartbeat", "send heartbeat", "recv mode?", "send mode", "recv restart!"},
            ""},
        ExchangeCase{"BlockResentAfterARefusal",
                     {"send block0", "recv refusal", "send block0", "recv ack", "send block1",
                      "recv ack", "send version?", "recv version", "send follow-up"},
                     {"recv block0", "send refusal", "recv block0", "send ack", "recv block1",
                      "send ack", "recv version?", "send version", "recv follow-up"},
                     ""},
        // Of two equal heartbeats the later one had to arrive, the earlier one need not have.
        ExchangeCase{"OneOfTwoEqualHeartbeatsHeard",
                     {"send follow-up", "recv heartbeat", "send version?", "recv version",
                      "send mode?", "recv mode", "send follow-up"},
                     {"send heartbeat", "recv follow-up", "send heartbeat", "recv version?",
                      "send version", "recv mode?", "send mode", "recv follow-up"},
                     ""},
        ExchangeCase{"OwnRequestReadBack",
                     {"send follow-up", "send version?", "recv version?", "send follow-up"},
                     {"recv follow-up", "recv follow-up"},
                     "the updater read its own request back: F0 43 7D 10 58 32 70 21"},
        ExchangeCase{"OwnBlockReadBack",
                     {"send version?", "recv version", "send block0", "recv block0"},
                     {"recv version?", "send version", "recv block0"},
                     "its own request back: firmware block 0 (532 bytes"},
        // The device's summary of a block tells one differing byte from what the updater sent.
        ExchangeCase{
            "BlockArrivedDamaged",
            {"send block0", "recv ack", "send block1", "recv ack", "send follow-up"},
            {"recv block0", "send ack", "recv block1-damaged", "send ack", "recv follow-up"},
            "the updater sent firmware block 1 (532 bytes, checksum"},
        ExchangeCase{"HeartbeatLostBetweenRequests",
                     {"send follow-up", "send version?", "recv version", "send mode?", "recv mode",
                      "send follow-up"},
                     {"recv follow-up", "send heartbeat", "recv version?", "send version",
                      "recv mode?", "send mode", "recv follow-up"},
                     "had to arrive was F0 43 7D 60"},
        ExchangeCase{"LastAcknowledgementLost",
                     {"send block0", "recv ack", "send block1", "send version?", "recv version",
                      "send follow-up"},
                     {"recv block0", "send ack", "recv block1", "send ack", "recv version?",
                      "send version", "recv follow-up"},
                     "had to arrive was F0 43 7D 10 58 32 70 51"},
        ExchangeCase{"AcknowledgementTwice",
                     {"send block0", "recv ack", "recv ack", "send block1", "recv ack",
                      "send version?", "recv version", "send follow-up"},
                     {"recv block0", "send ack", "recv block1", "send ack", "recv version?",
                      "send version", "recv follow-up"},
                     "which the device had not sent at that point"},
        ExchangeCase{"ReplyTwiceAtTheEnd",
                     {"send version?", "recv version", "send follow-up", "recv version"},
                     {"recv version?", "send version", "recv follow-up"},
                     "which the device had not sent at that point"},
        ExchangeCase{"RequestLost",
                     {"send follow-up", "send version?", "send mode?"},
                     {"recv follow-up", "recv mode?"},
                     "the updater's message was lost"},
        ExchangeCase{"RequestTwice",
                     {"send follow-up", "send version?"},
                     {"recv follow-up", "recv version?", "recv version?"},
                     "arrived twice or came from elsewhere"},
        ExchangeCase{"LastRequestsLost",
                     {"send follow-up", "send version?", "send mode?"},
                     {"recv follow-up"},
                     "the device never received the updater's F0 43 7D 10 58 32 70 21"}),
    [](const ::testing::TestParamInfo<ExchangeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orsa::testing
