// What a device sends reaches a subscriber in the kernel's pieces: the cases over the whole backend
// rely on this, so it is checked here on the sequencer calls themselves.

#include <gtest/gtest.h>
#include <poll.h>

#include <optional>
#include <utility>
#include <vector>

#include "tests/common/alsa-sequencer/FakeSequencer.h"
#include "tests/e2e/alsa/AlsaBackendFixture.h"

namespace orsa::testing {
namespace {

using fakealsa::RealTimeInsert;

// A lone byte that may turn up in the middle of a message, such as this one or the clock, is not
// part of the message and must come out as an event of its own.
constexpr uint8_t kActiveSensing = 0xFE;
constexpr uint8_t kClock = 0xF8;

// One event as a subscriber takes it: its type and, for System Exclusive, its length.
using Piece = std::pair<int, unsigned>;
constexpr int kSysEx = SND_SEQ_EVENT_SYSEX;

// One message of `length` bytes, the real-time byte put into its line if any, and the exact
// sequence of events the subscriber must then take.
struct LineCase {
  const char* label;
  size_t length;
  std::optional<RealTimeInsert> insert;
  std::vector<Piece> pieces;
};

// GoogleTest calls this to print a case, so a failure shows the label instead of a dump of the
// fields.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.label;
}

class DeviceLineTest : public ::testing::TestWithParam<LineCase> {
 protected:
  void SetUp() override { fakealsa::Reset(); }
  // The handle stays null when the open failed, and it is closed before the fake is reset.
  void TearDown() override {
    if (seq_ != nullptr) snd_seq_close(seq_);
    fakealsa::Reset();
  }
  snd_seq_t* seq_ = nullptr;
};

// Asks with a timeout of 0, so it reports the state of this moment and never waits. The single
// pollfd is why exactly one descriptor is required.
bool Readable(snd_seq_t* seq) {
  pollfd fd{};
  if (snd_seq_poll_descriptors(seq, &fd, 1, POLLIN) != 1) return false;
  return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}

TEST_P(DeviceLineTest, ArrivesInTheKernelsPieces) {
  ASSERT_EQ(snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK), 0);
  const int port =
      snd_seq_create_simple_port(seq_, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                 SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  ASSERT_GE(port, 0);
  const int device = fakealsa::AddUsbDevice({.name = kDeviceName});
  ASSERT_EQ(snd_seq_connect_from(seq_, port, device, 0), 0);
  // Subscribing alone must leave nothing to read, or the check after the emission would prove
  // nothing.
  EXPECT_FALSE(Readable(seq_));

  const std::vector<uint8_t> message = SysEx(GetParam().length);
  fakealsa::EmitFromDevice({device, 0}, message, GetParam().insert);

  EXPECT_TRUE(Readable(seq_));
  std::vector<Piece> pieces;
  std::vector<uint8_t> joined;
  snd_seq_event_t* event = nullptr;
  while (snd_seq_event_input_pending(seq_, 1) > 0 && snd_seq_event_input(seq_, &event) > 0) {
    const bool sysex = event->type == SND_SEQ_EVENT_SYSEX;
    // Only a variable-length event fills data.ext, so any other type is noted with length 0.
    pieces.emplace_back(event->type, sysex ? event->data.ext.len : 0);
    if (sysex) {
      const auto* data = static_cast<const uint8_t*>(event->data.ext.ptr);
      // The bytes are copied out before the next input call, since the event is only borrowed from
      // the handle.
      joined.insert(joined.end(), data, data + event->data.ext.len);
    }
  }
  EXPECT_EQ(pieces, GetParam().pieces);
  // The inserted byte never enters the joined bytes, so the message must be complete in every
  // case.
  EXPECT_EQ(joined, message);
  EXPECT_FALSE(Readable(seq_));
}

// Pieces are cut at 256 bytes: 532 gives 256, 256 and 20. A byte inserted at 256 falls between two
// pieces and arrives there. One inserted at 100 overtakes the piece it interrupts, because that
// piece is delivered only once it is full.
INSTANTIATE_TEST_SUITE_P(
    Sent, DeviceLineTest,
    ::testing::Values(
        LineCase{"Short", 11, std::nullopt, {{kSysEx, 11}}},
        LineCase{"WholeBlock", 532, std::nullopt, {{kSysEx, 256}, {kSysEx, 256}, {kSysEx, 20}}},
        LineCase{"ClockBetweenTwoPieces",
                 532,
                 RealTimeInsert{256, kClock},
                 {{kSysEx, 256}, {SND_SEQ_EVENT_CLOCK, 0}, {kSysEx, 256}, {kSysEx, 20}}},
        LineCase{"ActiveSensingInsideAPiece",
                 300,
                 RealTimeInsert{100, kActiveSensing},
                 {{SND_SEQ_EVENT_SENSING, 0}, {kSysEx, 256}, {kSysEx, 44}}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.label; });

}  // namespace
}  // namespace orsa::testing
