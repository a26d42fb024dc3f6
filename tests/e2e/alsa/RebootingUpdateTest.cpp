// A whole update over the ALSA backend of a simulated device plugged in as a USB MIDI device: Main
// reboots twice during the run, and each time the device comes back as a new sequencer client,
// under a number the updater has not seen before.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "devsim/DeviceModel.h"
#include "engine/FirmwareImageTable.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/RealTimeDispatcher.h"
#include "tests/common/alsa-sequencer/UsbDevicePorts.h"
#include "tests/e2e/alsa/AlsaBackendFixture.h"
#include "tests/e2e/alsa/ShortSleepClock.h"

namespace orsa::testing {
namespace {

using devsim::Component;

// Longer than the engine's shortened first wait (20 sleeps of 10 ms), so that the first search
// after each reboot finds nothing and the next one finds the device under its new number.
constexpr platform::Millis kRebootMillis = 300;
// As a powered device announces itself; the engine listens for a heartbeat before it asks.
constexpr platform::Millis kHeartbeatMillis = 100;

// Closes every box at once, as a user would; keeps the errors.
class ClosingWindow final : public platform::IWindow {
 public:
  bool Post(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == UM_NOTIFY && (wparam == kNotifyError || wparam == kNotifyInformation)) {
      if (wparam == kNotifyError) errors.push_back(static_cast<int32_t>(lparam));
      GetUpdateEngine().notificationEvent.Set();
    }
    return true;
  }
  std::vector<int32_t> errors;  // the worker's thread only
};

class RebootingUpdateTest : public AlsaBackendFixture {
 protected:
  void TearDown() override {
    if (device) device->PowerOff();
    DestroyUpdateEngine();
    AlsaBackendFixture::TearDown();
  }

  ShortSleepClock clock;
  platform::ScopedClock scopedClock{clock};
  platform::RealTimeDispatcher dispatcher;
  std::shared_ptr<fakealsa::UsbDevicePorts> ports = std::make_shared<fakealsa::UsbDevicePorts>();
  std::shared_ptr<devsim::DeviceModel> device;
};

TEST_F(RebootingUpdateTest, ModelOneUpdateFollowsTheDeviceToItsNewClientNumbers) {
  devsim::DeviceConfig config;
  config.model = '1';
  config.versions = {100, 99, 0};
  config.profile.rebootDuration = kRebootMillis;
  config.heartbeatPeriod = kHeartbeatMillis;
  device = devsim::DeviceModel::Create(dispatcher, ports, config);
  device->PowerOn();

  fakealsa::AddMidiThrough();
  CUpdateEngine& engine = GetUpdateEngine();
  ClosingWindow window;
  ASSERT_TRUE(engine.Connect(&window)) << ::testing::PrintToString(window.errors);
  engine.BuildNewFirmwareList();
  ASSERT_TRUE(engine.RunUpdate(&window)) << ::testing::PrintToString(window.errors);

  for (const Component c : {Component::Main, Component::Dsp}) {
    const int32_t kind = devsim::Index(c);
    SCOPED_TRACE(kind);
    EXPECT_EQ(device->Flash(c), FirmwareImageTable().FindImage(kind)->bytes);
    EXPECT_EQ(device->Mode(c), devsim::kModeNormal);
  }
  // Plugged in, back in update mode, back after the final restart: three numbers, all new.
  EXPECT_EQ(device->Reboots(), 2);
  const std::vector<int> clients = ports->Clients();
  EXPECT_EQ(clients.size(), 3u);
  EXPECT_EQ(std::set<int>(clients.begin(), clients.end()).size(), clients.size())
      << ::testing::PrintToString(clients);
  // The run ends with the ports closed: only the listing client of ours is left.
  EXPECT_TRUE(OwnSubscriptions().empty());
  EXPECT_EQ(OwnClientNames(), std::vector<std::string>{"orsa-updater-list"});
}

}  // namespace
}  // namespace orsa::testing
