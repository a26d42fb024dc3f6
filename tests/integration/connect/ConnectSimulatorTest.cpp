// Whole connections of the engine to the device simulator on the in-process bus: in virtual time
// on the test's thread, and once in real time with the bus on its own dispatcher thread.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "devsim/SimulatedDevice.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/MessageQueue.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/VirtualClock.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa {
namespace {

using devsim::Component;
using devsim::DeviceConfig;
using devsim::EventKind;

// Address and command of the command messages the host sent, in order.
std::vector<std::pair<uint8_t, uint8_t>> HostRequests(devsim::DeviceModel& device) {
  std::vector<std::pair<uint8_t, uint8_t>> requests;
  for (const devsim::TranscriptEntry& e : device.GetTranscript().Entries()) {
    if (e.kind == EventKind::kToDevice && e.bytes.size() == 11) {
      requests.emplace_back(e.bytes[6], e.bytes[7]);
    }
  }
  return requests;
}

DeviceConfig Config(char model) {
  DeviceConfig config;
  config.model = model;
  return config;
}

class VirtualConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::midi::SetDriver(bus.CreateDriver());
    engine = &GetUpdateEngine();
  }
  void TearDown() override {
    device.reset();
    DestroyUpdateEngine();
    platform::midi::SetDriver(nullptr);
  }
  devsim::DeviceModel& PowerOn(DeviceConfig config) {
    device.emplace(bus, std::move(config));
    (*device).PowerOn();
    return device->Model();
  }
  // Runs the connect worker to its end; the user closes any error box at once.
  std::vector<platform::PostedMessage> ConnectOnce() {
    engine->notificationEvent.Set();
    ConnectWorker(&window);
    std::vector<platform::PostedMessage> posted;
    while (auto m = window.TryTake()) posted.push_back(*m);
    return posted;
  }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  platform::midi::VirtualBus bus{clock};
  std::optional<devsim::SimulatedDevice> device;
  platform::MessageQueue window;
  CUpdateEngine* engine = nullptr;
};

struct ModelCase {
  char model;
  std::vector<ComponentVersion> installed;
  std::vector<std::pair<uint8_t, uint8_t>> requests;
};

TEST_F(VirtualConnectTest, EachModelIsConnectedWithItsInstalledVersions) {
  const ModelCase cases[] = {
      {'1', {{1, 99, 0}, {0, 100, 0}}, {{0x70, 0x01}, {0x71, 0x28}, {0x71, 0x21}, {0x70, 0x21}}},
      {'2',
       {{2, 101, 0}, {1, 99, 0}, {0, 100, 0}},
       {{0x70, 0x01}, {0x71, 0x28}, {0x72, 0x21}, {0x71, 0x21}, {0x70, 0x21}}},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.model);
    engine->protocol.modelCharacter = -1;
    DeviceConfig config = Config(c.model);
    config.versions = {100, 99, 101};
    devsim::DeviceModel& model = PowerOn(config);
    const auto posted = ConnectOnce();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, UM_CONNECT_RESULT);
    EXPECT_EQ(posted[0].wparam, 1u);
    EXPECT_EQ(engine->protocol.modelCharacter.load(), c.model);
    ASSERT_EQ(engine->installedFirmwareList.size(), c.installed.size());
    for (size_t i = 0; i < c.installed.size(); ++i) {
      EXPECT_EQ(engine->installedFirmwareList[i].kind, c.installed[i].kind);
      EXPECT_EQ(engine->installedFirmwareList[i].version, c.installed[i].version);
    }
    EXPECT_EQ(HostRequests(model), c.requests);
    device.reset();
  }
}

TEST_F(VirtualConnectTest, UnaskedHeartbeatsNoiseAndATrailingMinusOneStillConnect) {
  DeviceConfig config = Config('2');
  config.heartbeatPeriod = 700;
  config.faults.inputNameSuffix = "-1";
  config.faults.noiseRate = 0.5;
  config.faults.noiseSeed = 7;
  devsim::DeviceModel& model = PowerOn(config);
  const auto posted = ConnectOnce();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wparam, 1u);
  EXPECT_EQ(engine->installedFirmwareList.size(), 3u);
  EXPECT_EQ(model.Requests(Component::Main, devsim::RequestKind::Heartbeat), 0);
}

TEST_F(VirtualConnectTest, ASilentVersionIsOneError1002AndNoConnection) {
  DeviceConfig config = Config('1');
  config.faults.silences.push_back({Component::Dsp, devsim::RequestKind::Version});
  PowerOn(config);
  const auto posted = ConnectOnce();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].message, UM_NOTIFY);
  EXPECT_EQ(posted[0].wparam, kNotifyError);
  EXPECT_EQ(posted[0].lparam, 1002);
  EXPECT_EQ(posted[1].message, UM_CONNECT_RESULT);
  EXPECT_EQ(posted[1].wparam, 0u);
}

TEST_F(VirtualConnectTest, ADeviceOfAnotherNameIsNotFound) {
  DeviceConfig config = Config('2');
  config.portName = "ORSA70MX/A";
  PowerOn(config);
  clock.Post(35000, [this] { engine->cancelFlag = true; });
  EXPECT_TRUE(ConnectOnce().empty());
  EXPECT_TRUE(engine->installedFirmwareList.empty());
}

// The true threading: the bus and the device run on the dispatcher's thread, which plays the MIDI
// callback thread, while the worker polls the reply fields in real time.
TEST(RealTimeConnectTest, ConnectsTwiceAcrossThreads) {
  platform::RealTimeDispatcher dispatcher;
  platform::midi::VirtualBus bus(dispatcher);
  platform::midi::SetDriver(bus.CreateDriver());
  CUpdateEngine& engine = GetUpdateEngine();
  {
    DeviceConfig config = Config('2');
    config.heartbeatPeriod = 20;
    devsim::SimulatedDevice device(bus, config);
    device.PowerOn();
    platform::MessageQueue window;
    for (int run = 0; run < 2; ++run) {
      engine.cancelFlag = false;
      std::thread worker(ConnectWorker, &window);
      const platform::PostedMessage result = window.Take();
      worker.join();
      EXPECT_EQ(result.message, UM_CONNECT_RESULT);
      EXPECT_EQ(result.wparam, 1u);
      EXPECT_EQ(engine.installedFirmwareList.size(), 3u);
    }
    dispatcher.Drain();
  }
  DestroyUpdateEngine();
  platform::midi::SetDriver(nullptr);
}

}  // namespace
}  // namespace orsa
