// A sequencer the user may not open, beside a JACK server that carries the device (here through
// PipeWire's bridge): the system's choice passes over ALSA, says so once when the sequencer is
// there, and the device search opens the device on JACK.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "midi/DeviceDiscovery.h"
#include "midi/MidiPortManager.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/SystemDriver.h"
#include "tests/common/alsa-sequencer/FakeSequencer.h"
#include "tests/common/jack/BridgeClient.h"

namespace orsa::testing {
namespace {

using platform::midi::SystemMidiApi;

constexpr char kBridgeClientName[] = "Midi-Bridge";
constexpr char kCapturePortName[] = "ORSA70M/ORSA70MX MIDI 1 (capture)";
constexpr char kPlaybackPortName[] = "ORSA70M/ORSA70MX MIDI 1 (playback)";

void IgnoreInput(void*, const uint8_t*, uint32_t) {}

// `openError` is the negative errno the fake gives to every attempt to open it, and `says` is the
// full list of notices expected over the whole test, empty for silence.
struct FallbackCase {
  const char* label;
  int openError;
  std::vector<std::string> says;
};

void PrintTo(const FallbackCase& c, std::ostream* os) {
  *os << c.label;
}

class JackFallbackTest : public ::testing::TestWithParam<FallbackCase> {
 protected:
  void SetUp() override {
    fakealsa::Reset();
    // The error is set after the reset and before the test creates its driver, so the driver meets
    // the refusal at its first attempt.
    fakealsa::SetOpenError(GetParam().openError);
    ASSERT_TRUE(bridge_.Ready());
  }
  void TearDown() override {
    // Taken down in the reverse of the order in which the test set things up: the port manager
    // goes first, then the driver it was created on.
    DestroyMidiPortManager();
    platform::midi::SetDriver(nullptr);
    fakealsa::SetOpenError(0);
    fakealsa::Reset();
  }

  BridgeClient bridge_{kBridgeClientName, kCapturePortName, kPlaybackPortName};
};

TEST_P(JackFallbackTest, FindsTheDeviceOnJack) {
  std::vector<std::string> notices;
  // The driver must be in place before the port manager is created and the search runs.
  platform::midi::SetDriver(platform::midi::CreateSystemMidiDriver(
      SystemMidiApi::kAuto, [&](const std::string& text) { notices.push_back(text); }));
  CreateMidiPortManager();

  ASSERT_TRUE(FindAndOpenDevice(&IgnoreInput, nullptr));
  EXPECT_TRUE(bridge_.CaptureConnected());
  EXPECT_TRUE(bridge_.PlaybackConnected());
  CloseDevicePorts();
  // The second search after a close shows that the device can be found again and, with the
  // comparison below, that the notice is not repeated.
  ASSERT_TRUE(FindAndOpenDevice(&IgnoreInput, nullptr));
  CloseDevicePorts();

  EXPECT_EQ(notices, GetParam().says);
  // Passing over ALSA must not leave a sequencer client behind.
  EXPECT_TRUE(fakealsa::ClientsOfThisProcess().empty());
}

// EACCES means a sequencer exists but refuses the user, which is worth one notice. ENOENT means
// there is none, so JACK is taken without a word.
INSTANTIATE_TEST_SUITE_P(
    Sequencer, JackFallbackTest,
    ::testing::Values(FallbackCase{"Refused",
                                   -EACCES,
                                   {"The ALSA sequencer cannot be opened (Permission denied). "
                                    "Using JACK instead."}},
                      FallbackCase{"Absent", -ENOENT, {}}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return info.param.label; });

}  // namespace
}  // namespace orsa::testing
