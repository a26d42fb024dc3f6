// Finding the device's port pair by name, switching components into update mode and restarting
// them, and the searches for a device that reboots.

#include <string>

#include "engine/ErrorCodes.h"
#include "midi/MidiPortManager.h"
#include "tests/common/update/UpdateFixture.h"

namespace orsa::testing {
namespace {

using devsim::Component;

constexpr uint8_t kModeCommand = 0x00;
constexpr uint8_t kRestartCommand = 0x13;
constexpr uint8_t kChangeToUpdate = 1;

// F0 43 7D 60 'K' 'V' 'Z' '2' mode F7: announces model '2'.
const std::vector<uint8_t> kHeartbeat = {0xF0, 0x43, 0x7D, 0x60, 0x4B,
                                         0x56, 0x5A, 0x32, 0x00, 0xF7};

struct PairingCase {
  const char* name;
  std::vector<std::wstring> inputs;
  std::vector<std::wstring> outputs;
  int input;  // -1: nothing opened
  int output;
};

class PairingTest : public UpdateFixture, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(PairingTest, OpensTheLowestInputWithTheMarkerAndItsFirstEqualOutput) {
  const PairingCase& c = GetParam();
  std::vector<platform::midi::VirtualBus::PortId> inputs;
  for (const std::wstring& name : c.inputs) inputs.push_back(bus.AddHostInput(name));
  std::vector<int> received(c.outputs.size(), 0);
  for (size_t j = 0; j < c.outputs.size(); ++j) {
    bus.AddHostOutput(c.outputs[j], [&received, j](const std::vector<uint8_t>&) { ++received[j]; });
  }

  const bool found = engine->FindAndOpenDevice();
  ASSERT_EQ(found, c.input >= 0);
  if (!found) {
    EXPECT_FALSE(MidiPortManager().InputRunning());
    EXPECT_FALSE(MidiPortManager().OutputOpen());
    return;
  }
  engine->protocol.SendCommand(0x70, 0x01, 0);
  clock.Advance(1);
  for (size_t j = 0; j < received.size(); ++j) {
    EXPECT_EQ(received[j], static_cast<int>(j) == c.output ? 1 : 0) << "output " << j;
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    engine->protocol.modelCharacter = -1;
    bus.Emit(inputs[i], kHeartbeat);
    clock.Advance(1);
    EXPECT_EQ(engine->protocol.modelCharacter != -1, static_cast<int>(i) == c.input)
        << "input " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairingTest,
    ::testing::Values(
        PairingCase{"EqualNames", {L"ORSA70M/ABC"}, {L"ORSA70M/ABC"}, 0, 0},
        PairingCase{"NoSlashAfterTheMarker", {L"ORSA70MX/A"}, {L"ORSA70MX/A"}, -1, -1},
        PairingCase{"OtherLetterCase", {L"orsa70m/ABC"}, {L"orsa70m/ABC"}, -1, -1},
        PairingCase{"InputWithoutEqualOutputIsSkipped",
                    {L"ORSA70M/A", L"ORSA70M/B"},
                    {L"ORSA70M/AB", L"ORSA70M/B"},
                    1,
                    1},
        PairingCase{"LowestPositionsWin",
                    {L"Synth", L"ORSA70M/B", L"ORSA70M/A"},
                    {L"ORSA70M/A", L"ORSA70M/B", L"ORSA70M/B"},
                    1,
                    1},
        PairingCase{"TrailingMinusOnePairs", {L"ORSA70M/ABC-1"}, {L"ORSA70M/ABC"}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModeCase {
  const char* name;
  int32_t kind;
  std::array<int, 3> modes;
  bool changeRequested;
};

class EnterUpdateModeTest : public UpdateFixture, public ::testing::WithParamInterface<ModeCase> {};

// Only Main reboots: DSP and Sub switch with the ports open, and a component that is not in
// normal mode is left as it is.
TEST_P(EnterUpdateModeTest, ChangesOnlyFromNormalModeAndKeepsThePortsForDspAndSub) {
  const ModeCase& c = GetParam();
  devsim::DeviceConfig config;
  config.modes = c.modes;
  PowerOn(config);
  Connect();
  Device().GetTranscript().Clear();
  const size_t listings = driver->inputListings.size();

  engine->EnterUpdateMode(c.kind);

  const std::vector<uint8_t> expected =
      c.changeRequested ? std::vector<uint8_t>{static_cast<uint8_t>(0x70 + c.kind)}
                        : std::vector<uint8_t>{};
  EXPECT_EQ(CommandsSent(kModeCommand, kChangeToUpdate), expected);
  EXPECT_EQ(Device().Reboots(), 0);
  EXPECT_EQ(driver->inputListings.size(), listings);
  EXPECT_TRUE(MidiPortManager().InputRunning());
  EXPECT_TRUE(MidiPortManager().OutputOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, EnterUpdateModeTest,
                         ::testing::Values(ModeCase{"DspFromNormal", 1, {0, 0, 0}, true},
                                           ModeCase{"SubFromNormal", 2, {0, 0, 0}, true},
                                           ModeCase{"DspInUpdateMode", 1, {0, 1, 0}, false},
                                           ModeCase{"SubInOtherMode", 2, {0, 0, 2}, false},
                                           ModeCase{"MainInUpdateMode", 0, {1, 0, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class ReconnectionTest : public UpdateFixture {};

TEST_F(ReconnectionTest, RestartVisitsTheModelsComponentsAndAlwaysRebootsMain) {
  const struct {
    std::array<uint8_t, 3> marks;
    std::vector<uint8_t> restarted;
  } cases[] = {{{0, 1, 1}, {0x71, 0x70}}, {{0, 0, 0}, {0x70}}};
  for (const auto& c : cases) {
    devsim::DeviceConfig config;
    config.model = '1';
    PowerOn(config);
    Connect();
    Device().GetTranscript().Clear();
    window.posts.clear();
    engine->updateMarks = c.marks;

    engine->RestartComponents(&window);

    EXPECT_EQ(CommandsSent(kRestartCommand), c.restarted);
    EXPECT_EQ(Device().Reboots(), 1);
    EXPECT_EQ(window.Values(kNotifyPhase), (std::vector<int32_t>{4, 5}));
    EXPECT_FALSE(MidiPortManager().InputRunning());
  }
}

struct LostDeviceCase {
  const char* name;
  int reboot;                 // the reboot the device does not come back from
  size_t earlierSearches;     // searches of the run before that reboot
  platform::Millis interval;  // between two searches
  int ticksBetweenSearches;
};

class LostDeviceTest : public UpdateFixture,
                       public ::testing::WithParamInterface<LostDeviceCase> {};

// A device that never comes back is searched for without end, with one tick every 500 ms, until
// the user gives up; the run then ends with 1001 and a later run completes the update.
TEST_P(LostDeviceTest, IsSearchedForUntilTheUserGivesUp) {
  const LostDeviceCase& c = GetParam();
  devsim::DeviceConfig config;
  config.faults.neverReturnAfterReboot = c.reboot;
  PowerOn(config);
  Connect();
  const size_t listingsBefore = driver->inputListings.size();
  constexpr platform::Millis kGiveUpAfter = 5 * 60 * 1000;
  const platform::Millis start = clock.Now();
  clock.Post(kGiveUpAfter, [this] { engine->cancelFlag = true; });

  EXPECT_FALSE(Run());
  EXPECT_EQ(Errors(), std::vector<int32_t>{error::kNoHeartbeat});
  EXPECT_GE(clock.Now(), start + kGiveUpAfter);
  EXPECT_LT(clock.Now(), start + kGiveUpAfter + 500);

  const std::vector<platform::Millis> searches(
      driver->inputListings.begin() +
          static_cast<std::ptrdiff_t>(listingsBefore + c.earlierSearches),
      driver->inputListings.end());
  ASSERT_GE(searches.size(), 20u);
  for (size_t i = 1; i < searches.size(); ++i) {
    EXPECT_EQ(searches[i] - searches[i - 1], c.interval) << "search " << i;
  }
  // Between two searches the remaining time is reported once per 500 ms step.
  std::vector<platform::Millis> ticks;
  for (const RecordedPost& post : window.posts) {
    if (post.message == UM_NOTIFY && post.wparam == kNotifyRemainingTime &&
        post.time > searches[0] && post.time < searches[1]) {
      ticks.push_back(post.time);
    }
  }
  ASSERT_EQ(static_cast<int>(ticks.size()), c.ticksBetweenSearches);
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(ticks[i], searches[0] + 500 * static_cast<platform::Millis>(i + 1));
  }

  engine->cancelFlag = false;
  Device().SetFaults({});
  Device().PowerOn();
  Connect();
  ASSERT_TRUE(Run());
  for (const Component comp : {Component::Main, Component::Dsp, Component::Sub}) {
    EXPECT_EQ(Device().Flash(comp), Image(devsim::Index(comp)).bytes);
    EXPECT_EQ(Device().Mode(comp), 0);
  }
}

// A front end that must not wait for ever bounds the search: it ends at the first search that
// fails once the bound has passed since the first one, and a later run completes the update.
TEST_P(LostDeviceTest, WithABoundEndsAtTheFirstFailedSearchPastIt) {
  const LostDeviceCase& c = GetParam();
  devsim::DeviceConfig config;
  config.faults.neverReturnAfterReboot = c.reboot;
  PowerOn(config);
  Connect();
  const size_t listingsBefore = driver->inputListings.size();
  engine->rebootSearchLimit = c.interval + 1;
  // Should the bound not hold, the user gives up, as above, instead of the test hanging.
  clock.Post(5 * 60 * 1000, [this] { engine->cancelFlag = true; });

  EXPECT_FALSE(Run());
  EXPECT_EQ(Errors(), std::vector<int32_t>{error::kRestartedDeviceMissing});
  const std::vector<platform::Millis> searches(
      driver->inputListings.begin() +
          static_cast<std::ptrdiff_t>(listingsBefore + c.earlierSearches),
      driver->inputListings.end());
  ASSERT_EQ(searches.size(), 3u);
  EXPECT_EQ(clock.Now(), searches[2]);

  engine->cancelFlag = false;
  Device().SetFaults({});
  Device().PowerOn();
  Connect();
  ASSERT_TRUE(Run());
  EXPECT_EQ(Device().Mode(Component::Main), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LostDeviceTest,
                         ::testing::Values(LostDeviceCase{"IntoUpdateMode", 1, 0, 10500, 20},
                                           LostDeviceCase{"AfterTheRestart", 2, 1, 10000, 19}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orsa::testing
