// Two simulated units of one port name on one bus, told apart by their unit keys: a run aimed at
// the second updates it through its restarts and never talks to the first, and a probe reads each
// without changing it.

#include <array>
#include <memory>
#include <vector>

#include "devsim/VirtualBusPorts.h"
#include "engine/ProbeDevice.h"
#include "midi/DeviceChoice.h"
#include "tests/common/update/UpdateFixture.h"

namespace orsa::testing {
namespace {

using devsim::Component;
using devsim::DeviceConfig;
using devsim::DeviceModel;

// Longer than the 10 s before the first search: the rebooting unit is missed at least once while
// the other one is listed.
constexpr platform::Millis kRebootMillis = 15000;

constexpr std::array<Component, 3> kComponents = {Component::Main, Component::Dsp, Component::Sub};

// Everything a run could change on a unit.
struct UnitState {
  std::array<std::vector<uint8_t>, 3> flash;
  std::array<int, 3> modes{};
  std::array<uint16_t, 3> versions{};
  bool operator==(const UnitState&) const = default;
};

UnitState StateOf(const DeviceModel& unit) {
  UnitState state;
  for (const Component c : kComponents) {
    const int i = devsim::Index(c);
    state.flash[i] = unit.Flash(c);
    state.modes[i] = unit.Mode(c);
    state.versions[i] = unit.InstalledVersion(c);
  }
  return state;
}

size_t MessagesFromHost(DeviceModel& unit) {
  size_t count = 0;
  for (const devsim::TranscriptEntry& entry : unit.GetTranscript().Entries()) {
    if (entry.kind == devsim::EventKind::kToDevice) ++count;
  }
  return count;
}

class TwoUnitsTest : public UpdateFixture {
 protected:
  void SetUp() override {
    UpdateFixture::SetUp();
    ForgetChosenDevice();
    first = PowerOnUnit('1', {100, 90, 0}, "unit-1");
    second = PowerOnUnit('2', {100, 99, 100}, "unit-2");
  }
  void TearDown() override {
    first->PowerOff();
    second->PowerOff();
    ChooseDevice({});
    ForgetChosenDevice();
    UpdateFixture::TearDown();
  }

  std::shared_ptr<DeviceModel> PowerOnUnit(char model, std::array<uint16_t, 3> versions,
                                           const char* unitKey) {
    DeviceConfig config;
    config.model = model;
    config.versions = versions;
    config.profile.rebootDuration = kRebootMillis;
    auto unit = DeviceModel::Create(
        bus.Scheduler(), std::make_shared<devsim::VirtualBusPorts>(bus, unitKey), config);
    unit->PowerOn();
    return unit;
  }

  std::shared_ptr<DeviceModel> first;
  std::shared_ptr<DeviceModel> second;
};

TEST_F(TwoUnitsTest, ARunAimedAtTheSecondUpdatesItAloneThroughItsRestarts) {
  const std::vector<DevicePortPair> pairs = ListDevicePortPairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].name, pairs[1].name);
  EXPECT_TRUE(pairs[0].distinct && pairs[1].distinct);
  const UnitState firstBefore = StateOf(*first);
  first->GetTranscript().Clear();

  ChooseDevice({DeviceChoice::Kind::kPosition, 2, {}});
  ASSERT_TRUE(engine->Connect(&window));
  engine->BuildNewFirmwareList();
  EXPECT_EQ(engine->protocol.ConnectedModel(), '2');
  ASSERT_TRUE(engine->RunUpdate(&window));

  EXPECT_TRUE(Errors().empty());
  for (const Component c : kComponents) {
    SCOPED_TRACE(devsim::Index(c));
    EXPECT_EQ(second->Flash(c), Image(devsim::Index(c)).bytes);
    EXPECT_EQ(second->Mode(c), 0);
    // Main and (for the marked DSP and Sub) the others restarted: the unit was found again.
    EXPECT_EQ(second->Counters(c).erases, 1);
  }
  EXPECT_EQ(MessagesFromHost(*first), 0u);
  EXPECT_EQ(StateOf(*first), firstBefore);
  ASSERT_TRUE(ChosenDevice());
  EXPECT_EQ(ChosenDevice()->inputFullName, pairs[1].inputFullName);
}

TEST_F(TwoUnitsTest, AProbeReadsEachUnitWithoutChangingItOrTheEngine) {
  const std::vector<DevicePortPair> pairs = ListDevicePortPairs();
  ASSERT_EQ(pairs.size(), 2u);
  const UnitState firstBefore = StateOf(*first);
  const UnitState secondBefore = StateOf(*second);

  const DeviceProbe one = ProbeDevice(pairs[0]);
  const DeviceProbe two = ProbeDevice(pairs[1]);

  ASSERT_TRUE(one.answered) << one.problem;
  EXPECT_EQ(one.model, '1');
  ASSERT_EQ(one.components.size(), 2u);
  EXPECT_EQ(one.components[0].kind, 1);
  EXPECT_EQ(one.components[0].installed, 90);
  EXPECT_EQ(one.components[1].installed, 100);
  ASSERT_TRUE(two.answered) << two.problem;
  EXPECT_EQ(two.model, '2');
  ASSERT_EQ(two.components.size(), 3u);
  EXPECT_EQ(two.components[1].installed, 99);
  CFirmwareImageTable images;
  ASSERT_TRUE(images.LoadImages('2'));
  for (const ProbedComponent& component : two.components) {
    EXPECT_EQ(component.available, images.FindImage(component.kind)->version) << component.kind;
  }

  EXPECT_EQ(StateOf(*first), firstBefore);
  EXPECT_EQ(StateOf(*second), secondBefore);
  EXPECT_FALSE(MidiPortManager().InputRunning());
  EXPECT_EQ(engine->protocol.ConnectedModel(), -1);
  EXPECT_EQ(FirmwareImageTable().ModelCharacter(), CFirmwareImageTable::kNoModel);
  EXPECT_FALSE(ChosenDevice());
}

TEST_F(TwoUnitsTest, AProbeOfASilentUnitTellsWhatWasTried) {
  const std::vector<DevicePortPair> pairs = ListDevicePortPairs();
  ASSERT_EQ(pairs.size(), 2u);
  first->PowerOff();
  // The ports stay listed, as those of a unit whose firmware hangs.
  bus.AddHostInput(pairs[0].name, L"unit-1");
  bus.AddHostOutput(pairs[0].name, nullptr, L"unit-1");

  const DeviceProbe probe = ProbeDevice(pairs[0]);
  EXPECT_FALSE(probe.answered);
  EXPECT_EQ(probe.error, 1001);
  EXPECT_EQ(probe.problem, L"no heartbeat within 5 s, nor within 5 s of a request");
}

}  // namespace
}  // namespace orsa::testing
