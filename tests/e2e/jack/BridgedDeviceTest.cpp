// A device whose ALSA port reaches JACK through PipeWire's bridge: one JACK client holds both
// directions, each port named after the ALSA port and the direction. The JACK driver lists both
// under one name, and the device search opens that pair by the ports' full JACK names.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/DeviceDiscovery.h"
#include "midi/MidiPortManager.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/jack/JackDriver.h"
#include "tests/common/jack/BridgeClient.h"
#include "tests/e2e/jack/ListedNames.h"

namespace orsa {
namespace {

using namespace platform::midi;

constexpr const char* kBridgeClientName = "Midi-Bridge";
constexpr const char* kCapturePortName = "ORSA70M/ORSA70MX:(capture_0) ORSA70M/ORSA70MX MIDI 1";
constexpr const char* kPlaybackPortName = "ORSA70M/ORSA70MX:(playback_0) ORSA70M/ORSA70MX MIDI 1";
constexpr const wchar_t* kListedName = L"ORSA70M/ORSA70MX:ORSA70M/ORSA70MX MIDI 1";

void IgnoreInput(void*, const uint8_t*, uint32_t) {}

class BridgedDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bridge_.Ready());
    SetDriver(driver_);
  }
  void TearDown() override {
    DestroyMidiPortManager();
    SetDriver(nullptr);
  }

  testing::BridgeClient bridge_{kBridgeClientName, kCapturePortName, kPlaybackPortName};
  std::shared_ptr<IMidiDriver> driver_ = CreateJackDriver();
};

TEST_F(BridgedDeviceTest, BothDirectionsAreListedUnderTheDevicesName) {
  EXPECT_EQ(testing::ListNames(*driver_, true), std::vector<std::wstring>{kListedName});
  EXPECT_EQ(testing::ListNames(*driver_, false), std::vector<std::wstring>{kListedName});
}

TEST_F(BridgedDeviceTest, TheDeviceSearchOpensTheBridgedPair) {
  ASSERT_TRUE(FindAndOpenDevice(&IgnoreInput, nullptr));
  EXPECT_TRUE(MidiPortManager().InputRunning());
  EXPECT_TRUE(MidiPortManager().OutputOpen());
  EXPECT_TRUE(bridge_.CaptureConnected());
  EXPECT_TRUE(bridge_.PlaybackConnected());
  CloseDevicePorts();
}

}  // namespace
}  // namespace orsa
