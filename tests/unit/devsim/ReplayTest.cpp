// Replaying the device's side of a recording on the virtual bus, with the test as the host.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devsim/BulkDump.h"
#include "devsim/ComponentLayout.h"
#include "devsim/Replay.h"
#include "devsim/VirtualBusPorts.h"
#include "platform/VirtualClock.h"
#include "tests/common/devsim/HostConnection.h"

namespace orsa::devsim {
namespace {

using platform::session::EventKind;
using platform::session::Session;
using platform::session::SessionEvent;
using testing::FindPort;
using testing::HostConnection;
using Bytes = std::vector<uint8_t>;

// The recording names the ports as another MIDI system did; the replay publishes its own name.
constexpr char kRecorded[] = "system:ORSA70M/ORSA70MX";
// The player takes the narrow name and the driver lists the wide one, so the two constants have to
// stay equal. The expected texts of the divergence tests spell the name out as well.
constexpr char kPublished[] = "Replayed";
constexpr wchar_t kPublishedWide[] = L"Replayed";
// How much longer than recorded the host may take. The expected texts depend on it: a recorded gap
// of 200 ms gives "within 30.2 s".
constexpr platform::Millis kSlack = 30'000;
// Not handed to the player: it has to match the time for which the player itself keeps the ports
// up after the last event.
constexpr platform::Millis kLinger = 1000;

// Byte 6 is the address and byte 7 the command; kOther differs from this message in just these
// two.
const Bytes kRequest = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x01, 0x00, 0x00, 0xF7};
const Bytes kAnswer = {0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x32, 0x00, 0xF7};
const Bytes kOther = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x71, 0x21, 0x00, 0x00, 0xF7};

// Times are given in milliseconds and stored in microseconds, so 10 becomes 10000.
SessionEvent Event(platform::Millis millis, EventKind kind, const std::string& port = kRecorded,
                   const Bytes& bytes = {}) {
  SessionEvent event;
  event.micros = int64_t{millis} * 1000;
  event.kind = kind;
  event.port = port;
  event.bytes = bytes;
  return event;
}

std::string Text(const std::vector<SessionEvent>& events) {
  std::string text = platform::session::FormatHeader({"orsa-updater-cli test", "2"}) + "\n";
  for (const SessionEvent& event : events) text += platform::session::FormatEvent(event) + "\n";
  SessionEvent end;
  end.kind = EventKind::kEnd;
  end.micros = events.empty() ? 0 : events.back().micros;
  return text + platform::session::FormatEvent(end) + "\n";
}

// Read back as a file would be, so that every event knows its line (the header is line 1).
Session Recording(const std::vector<SessionEvent>& events) {
  std::istringstream in(Text(events));
  return platform::session::ReadSession(in);
}

// The host asks once and the device answers twice.
std::vector<SessionEvent> AskedAndAnswered() {
  return {Event(10, EventKind::kToDevice, kRecorded, kRequest),
          Event(30, EventKind::kFromDevice, kRecorded, kAnswer),
          Event(130, EventKind::kFromDevice, kRecorded, kAnswer)};
}

class ReplayTest : public ::testing::Test {
 protected:
  // Replaces the player of an earlier call, which lets one test play several recordings on the
  // same clock and ports. Times in a recording count from this call, not from the clock's zero.
  void Play(const std::vector<SessionEvent>& events, double speed = 1.0) {
    player = ReplayPlayer::Create(clock, ports, Recording(events),
                                  {.portName = kPublished, .speed = speed, .slack = kSlack});
    player->Start();
    // Runs what is due at once, so that a test can look for the ports straight after this call.
    clock.RunDue();
  }
  bool Published() { return FindPort(*driver, true, kPublishedWide).has_value(); }
  std::unique_ptr<HostConnection> Connect() {
    // Both ports have to be published by now: value() throws when one is not found.
    return std::make_unique<HostConnection>(*driver,
                                            FindPort(*driver, true, kPublishedWide).value(),
                                            FindPort(*driver, false, kPublishedWide).value());
  }
  void Send(HostConnection& host, const Bytes& message) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(host.Send(message), platform::midi::kNoError);
    clock.RunDue();
  }
  void ExpectDiverged(size_t line, const std::string& what) {
    // Has to be an ASSERT, because the lines below read the outcome.
    ASSERT_TRUE(player->Outcome().has_value());
    EXPECT_FALSE(player->Outcome()->complete);
    EXPECT_EQ(player->Outcome()->line, line);
    EXPECT_EQ(player->Outcome()->what, what);
    EXPECT_FALSE(Published());
  }

  // The order of these members matters: the bus refers to the clock, and the driver and the ports
  // come from the bus. Destruction runs the other way, so the fixture lets go of the player first.
  platform::VirtualClock clock;
  platform::midi::VirtualBus bus{clock};
  std::shared_ptr<platform::midi::IMidiDriver> driver = bus.CreateDriver();
  std::shared_ptr<VirtualBusPorts> ports = std::make_shared<VirtualBusPorts>(bus);
  std::shared_ptr<ReplayPlayer> player;
};

TEST_F(ReplayTest, AnswersComeAtTheRecordedGapsScaledBySpeed) {
  // The ports are withdrawn at the end of each round and published anew by the next Play.
  for (const double speed : {1.0, 2.0, 0.5}) {
    SCOPED_TRACE(speed);
    Play(AskedAndAnswered(), speed);
    ASSERT_TRUE(Published());
    const auto host = Connect();
    clock.Advance(500);  // the host may ask later than recorded
    Send(*host, kRequest);

    // The answers were recorded 20 ms after the request and 100 ms after each other. At speed 2.0
    // the gaps become 10 and 50 ms, at 0.5 they become 40 and 200 ms.
    const auto first = static_cast<platform::Millis>(20 / speed);
    const auto second = static_cast<platform::Millis>(100 / speed);
    // Stopping one millisecond short and then taking the last one pins the answer to its exact
    // time.
    clock.Advance(first - 1);
    EXPECT_TRUE(host->Received().empty());
    clock.Advance(1);
    EXPECT_EQ(host->Received().size(), 1u);
    clock.Advance(second - 1);
    EXPECT_EQ(host->Received().size(), 1u);
    clock.Advance(1);
    EXPECT_EQ(host->Received(), (std::vector<Bytes>{kAnswer, kAnswer}));

    // The ports stay up a second more, then the replay ends well.
    clock.Advance(kLinger - 1);
    EXPECT_TRUE(Published());
    EXPECT_FALSE(player->Outcome().has_value());
    clock.Advance(1);
    ASSERT_TRUE(player->Outcome().has_value());
    EXPECT_TRUE(player->Outcome()->complete);
    // The request and the two answers; the end line is not counted.
    EXPECT_EQ(player->Outcome()->events, 3u);
    EXPECT_FALSE(Published());
  }
}

TEST_F(ReplayTest, AHostMessageAheadOfTheDevicesIsTakenInTurn) {
  // Recorded with an unasked message of the device's just before the host's second request; in
  // the replay the request comes first.
  Play({Event(0, EventKind::kToDevice, kRecorded, kRequest),
        Event(5, EventKind::kFromDevice, kRecorded, kAnswer),
        Event(6, EventKind::kToDevice, kRecorded, kOther),
        Event(20, EventKind::kFromDevice, kRecorded, kAnswer)});
  const auto host = Connect();
  Send(*host, kRequest);
  // Comes while the answer due at 5 ms is still outstanding. The replay keeps it until that answer
  // has gone out, then matches it with the recorded request.
  Send(*host, kOther);
  clock.Advance(5);
  EXPECT_EQ(host->Received().size(), 1u);
  // The second answer was recorded 14 ms after the second request, at 20 against 6. That request
  // is taken at 5 ms, so the answer goes out at 19 ms, and the replay ends a linger later.
  clock.Advance(14 + kLinger);
  EXPECT_EQ(host->Received().size(), 2u);
  ASSERT_TRUE(player->Outcome().has_value());
  EXPECT_TRUE(player->Outcome()->complete) << player->Outcome()->what;
}

// What the host does wrong, and where and how the replay says so.
struct Divergence {
  const char* name;
  std::vector<SessionEvent> recording;
  std::vector<Bytes> hostSends;  // right after connecting
  bool hostCloses;               // then
  // With 0 the replay has to be over as soon as the host's last message is delivered.
  platform::Millis after;        // when the replay ends, from the host's last doing
  size_t line;
  std::string what;
};

// Makes GoogleTest print the name of a case instead of its raw bytes.
void PrintTo(const Divergence& divergence, std::ostream* out) {
  *out << divergence.name;
}

class ReplayDivergenceTest : public ReplayTest, public ::testing::WithParamInterface<Divergence> {};

TEST_P(ReplayDivergenceTest, EndsAtTheLineWithWhatWasExpectedAndWhatCame) {
  const Divergence& c = GetParam();
  Play(c.recording);
  // Held by pointer so that the host can close its ports in the middle of the test.
  auto host = Connect();
  for (const Bytes& message : c.hostSends) Send(*host, message);
  if (c.hostCloses) {
    clock.Advance(10);  // the replay sees the port opened
    host.reset();
  }
  if (c.after > 0) {
    clock.Advance(c.after - 1);
    // One millisecond early the replay must still be waiting, so the end is checked from both
    // sides.
    EXPECT_FALSE(player->Outcome().has_value());
    clock.Advance(1);
  }
  ExpectDiverged(c.line, c.what);
}

// These three texts repeat the bytes of kRequest, kAnswer and kOther and have to change together
// with them.
const std::string kRequestText = "F0 43 7D 10 58 32 70 01 00 00 F7";
const std::string kAnswerText = "F0 43 7D 60 4B 56 5A 32 00 F7";
const std::string kOtherText = "F0 43 7D 10 58 32 71 21 00 00 F7";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayDivergenceTest,
    ::testing::Values(
        Divergence{"DifferentMessage",
                   AskedAndAnswered(),
                   {kOther},
                   false,
                   0,
                   2,
                   "expected -> " + kRequestText + ", came -> " + kOtherText},
        // Waited for from the start: the recorded 10 ms and the slack.
        Divergence{"Silence",
                   AskedAndAnswered(),
                   {},
                   false,
                   10 + kSlack,
                   2,
                   "expected -> " + kRequestText + ", nothing came within 30.0 s"},
        // The device still says what it said; what the host said out of turn is compared with
        // what the recording has the host say next, here nothing.
        Divergence{"HostSpeaksWhenTheDeviceShould",
                   AskedAndAnswered(),
                   {kRequest, kRequest},
                   false,
                   120,
                   5,
                   "expected nothing more, came -> " + kRequestText},
        Divergence{"HostSpeaksAfterTheEnd",
                   {Event(0, EventKind::kToDevice, kRecorded, kRequest)},
                   {kRequest, kOther},
                   false,
                   0,
                   3,
                   "expected nothing more, came -> " + kOtherText},
        Divergence{"HostNeverCloses",
                   {Event(0, EventKind::kToDevice, kRecorded, kRequest),
                    Event(0, EventKind::kFromDevice, kRecorded, kAnswer),
                    Event(200, EventKind::kPortClosed)},
                   {kRequest},
                   false,
                   200 + kSlack,
                   4,
                   "the updater did not close the port \"Replayed\" within 30.2 s"},
        // A message sent just before closing may still come: only a second's absence counts.
        Divergence{"HostClosesWhileAMessageIsAwaited",
                   {Event(0, EventKind::kPortOpened),
                    Event(100, EventKind::kToDevice, kRecorded, kRequest),
                    Event(100, EventKind::kFromDevice, kRecorded, kAnswer)},
                   {},
                   true,
                   1000,
                   3,
                   "expected -> " + kRequestText + ", but the updater closed the port"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayTest, PortEventsPublishAndWithdrawAtTheirTimesAndOtherPortsAreIgnored) {
  // Events of other ports neither publish nor withdraw anything: the ports appear only at 500 ms,
  // not at 100.
  Play({Event(100, EventKind::kPortAppeared, "some other port"),
        Event(500, EventKind::kPortAppeared), Event(600, EventKind::kToDevice, kRecorded, kRequest),
        Event(1000, EventKind::kPortVanished), Event(1200, EventKind::kPortVanished, "another"),
        Event(3000, EventKind::kPortAppeared),
        Event(3100, EventKind::kFromDevice, kRecorded, kAnswer)});
  clock.Advance(499);
  EXPECT_FALSE(Published());
  clock.Advance(1);
  ASSERT_TRUE(Published());
  {
    const auto host = Connect();
    Send(*host, kRequest);  // at 500: the next gap counts from here
    // The ports vanished 400 ms after the request in the recording, at 1000 against 600. The
    // request came at 500 here, so they go at 900.
    clock.Advance(399);
    EXPECT_TRUE(Published());
    clock.Advance(1);
    EXPECT_FALSE(Published());
  }
  // The ports were away for 2000 ms in the recording, from 1000 to 3000, and stay away as long
  // here.
  clock.Advance(1999);
  EXPECT_FALSE(Published());
  clock.Advance(1);
  ASSERT_TRUE(Published());
  // A new connection is needed, since the first one belonged to the ports that were withdrawn.
  const auto host = Connect();
  clock.Advance(100);
  EXPECT_EQ(host->Received(), std::vector<Bytes>{kAnswer});
  clock.Advance(kLinger);
  ASSERT_TRUE(player->Outcome().has_value());
  EXPECT_TRUE(player->Outcome()->complete);
}

TEST_F(ReplayTest, NothingIsSentBeforeTheHostListensAndAPortNeverOpenedEndsTheReplay) {
  // Recorded with the host's opening, and without (a device's own transcript has none).
  for (const bool withOpen : {true, false}) {
    SCOPED_TRACE(withOpen);
    std::vector<SessionEvent> events;
    if (withOpen) events.push_back(Event(100, EventKind::kPortOpened));
    events.push_back(Event(150, EventKind::kFromDevice, kRecorded, kAnswer));
    Play(events);
    // The answer was recorded at 150 ms, yet it must still be unsent after five seconds without a
    // host.
    clock.Advance(5000);
    const auto host = Connect();
    // Covers the 50 ms between the recorded opening and the answer, with 10 ms to spare.
    clock.Advance(60);
    EXPECT_EQ(host->Received(), std::vector<Bytes>{kAnswer});
    EXPECT_EQ(bus.LostMessages(), 0u);
    clock.Advance(kLinger);
    ASSERT_TRUE(player->Outcome().has_value());
    EXPECT_TRUE(player->Outcome()->complete);
  }

  // No host connects this time: the connections made in the loop are gone. The opening was
  // recorded at 100 ms, so with the slack the replay gives up after 30.1 s.
  Play(
      {Event(100, EventKind::kPortOpened), Event(150, EventKind::kFromDevice, kRecorded, kAnswer)});
  clock.Advance(100 + kSlack);
  ExpectDiverged(2, "the updater did not open the port \"Replayed\" within 30.1 s");
}

// Port events the host has already brought about are done at once, one after another: a long
// run of them plays without the stack growing with it.
TEST_F(ReplayTest, ALongRunOfPortEventsDoneAtOncePlaysThrough) {
  constexpr int kCloses = 100'000;
  // No host has the port open when the replay starts, so these closings do not wait for their
  // recorded 100 ms. The answer follows 50 ms after them, inside the 60 ms allowed below.
  std::vector<SessionEvent> events(kCloses, Event(100, EventKind::kPortClosed));
  events.push_back(Event(150, EventKind::kFromDevice, kRecorded, kAnswer));
  Play(events);
  const auto host = Connect();
  clock.Advance(60);
  EXPECT_EQ(host->Received(), std::vector<Bytes>{kAnswer});
  clock.Advance(kLinger);
  ASSERT_TRUE(player->Outcome().has_value());
  EXPECT_TRUE(player->Outcome()->complete);
  EXPECT_EQ(player->Outcome()->events, kCloses + 1u);
}

TEST_F(ReplayTest, ABlockRecordedAsItsSummaryMatchesByBlockLengthAndChecksum) {
  const Bytes dump = EncodeBulkDump("DSPF", 3, Bytes(kBlockSize, 0x11));
  // The two wrong dumps are as long as the right one: this one differs in the block number, the
  // next in the data, so each shows that its own part is compared.
  const Bytes otherBlock = EncodeBulkDump("DSPF", 4, Bytes(kBlockSize, 0x11));
  const Bytes otherData = EncodeBulkDump("DSPF", 3, Bytes(kBlockSize, 0x12));
  SessionEvent summary = Event(10, EventKind::kToDevice);
  // The event carries the summary and no bytes, as a recording does for a block it shortens.
  summary.block = platform::session::SummarizeBlock(3, dump);
  // The text after the last tab of a formatted event is the part that the replay quotes when it
  // reports a divergence.
  const std::string expected =
      "expected -> " + platform::session::FormatEvent(summary).substr(
                           platform::session::FormatEvent(summary).rfind('\t') + 1);

  const struct {
    Bytes sent;
    bool complete;
  } cases[] = {{dump, true}, {otherBlock, false}, {otherData, false}};
  for (const auto& c : cases) {
    Play({summary});
    const auto host = Connect();
    Send(*host, c.sent);
    // A matching dump needs this time for the replay to end well; after a wrong one the outcome
    // simply stays.
    clock.Advance(kLinger);
    ASSERT_TRUE(player->Outcome().has_value());
    EXPECT_EQ(player->Outcome()->complete, c.complete);
    if (!c.complete) {
      EXPECT_EQ(player->Outcome()->line, 2u);
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix. The summary of the block that came is left open.
      EXPECT_EQ(player->Outcome()->what.rfind(expected + ", came -> block=", 0), 0u)
          << player->Outcome()->what;
    }
  }
}

TEST(ReplayLoad, ADeviceMessageRecordedAsASummaryIsRefusedAtItsLine) {
  SessionEvent summary = Event(20, EventKind::kFromDevice);
  // A summary holds the block number, length and checksum but not the data, so a player would have
  // nothing to send for it.
  summary.block = platform::session::BlockSummary{1, 448, 0x1234};
  std::istringstream in(Text({Event(10, EventKind::kToDevice, kRecorded, kRequest), summary}));
  const Session session = platform::session::ReadSession(in);
  try {
    CheckReplayable(session);
    FAIL() << "refused nothing";
  } catch (const platform::session::SessionError& error) {
    EXPECT_EQ(error.Line(), 3u);
  }
}

}  // namespace
}  // namespace orsa::devsim
