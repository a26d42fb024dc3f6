// The device on the in-process MIDI bus, seen through the host's driver.

#include <gtest/gtest.h>

#include "devsim/SimulatedDevice.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/VirtualClock.h"
#include "tests/common/devsim/HostConnection.h"

namespace orsa::devsim {
namespace {

using platform::midi::IMidiDriver;
using testing::HostConnection;
using Bytes = std::vector<uint8_t>;

std::vector<std::wstring> InputNames(IMidiDriver& driver) {
  return testing::PortNamesOf(driver, true);
}

const Bytes kHeartbeatRequest = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x01, 0x00, 0x00, 0xF7};
// Command 0x00 with value 1 for address 0x70: the change of mode that makes Main reboot.
const Bytes kMainToUpdateMode = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x00, 0x00, 0x01, 0xF7};

TEST(SimulatedDevice, AnswersOnTheBusAndItsPortsVanishWhileMainReboots) {
  platform::VirtualClock clock;
  platform::midi::VirtualBus bus(clock);
  auto driver = bus.CreateDriver();
  DeviceConfig config{.model = '1'};
  config.profile.rebootDuration = 3000;
  SimulatedDevice device(bus, config);
  // Building the device publishes nothing; its ports appear only with PowerOn.
  EXPECT_TRUE(InputNames(*driver).empty());
  device.PowerOn();
  EXPECT_EQ(InputNames(*driver), std::vector<std::wstring>{L"ORSA70M/ORSA70MX"});

  {
    // Port 0 in both directions is enough, as the device is the only one on this bus.
    HostConnection host(*driver, 0, 0);
    host.Send(kHeartbeatRequest);
    clock.RunDue();
    ASSERT_EQ(host.Received().size(), 1u);
    // The byte 0x31 is the character '1' set as the model above.
    EXPECT_EQ(host.Received()[0],
              (Bytes{0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x31, 0x00, 0xF7}));
    host.Send(kMainToUpdateMode);
    clock.RunDue();
    // The ports are gone in the same run that delivers the request, before any time has passed.
    EXPECT_TRUE(InputNames(*driver).empty());
  }
  clock.Advance(3000);
  EXPECT_EQ(InputNames(*driver), std::vector<std::wstring>{L"ORSA70M/ORSA70MX"});
  EXPECT_EQ(device->Mode(Component::Main), kModeUpdate);
  device.PowerOff();
  EXPECT_TRUE(InputNames(*driver).empty());
}

TEST(SimulatedDevice, RunsInRealTimeOnTheDispatcherThread) {
  // Declared first and so destroyed last: the bus and the device, which run on its thread, are
  // gone before it.
  platform::RealTimeDispatcher dispatcher;
  platform::midi::VirtualBus bus(dispatcher);
  auto driver = bus.CreateDriver();
  SimulatedDevice device(bus, {.profile = TimingProfile::Fast()});
  device.PowerOn();
  HostConnection host(*driver, 0, 0);
  host.Send(kHeartbeatRequest);
  // The answer comes from another thread, so the test has to wait for it, for at most five real
  // seconds. The ASSERT keeps the next line from reading an empty list.
  ASSERT_TRUE(host.arrived.WaitFor(5000));
  EXPECT_EQ(host.Received()[0][7], '2');
  EXPECT_EQ(device->GetTranscript().Size(), 3u);  // the ports appearing, the request, the answer
}

}  // namespace
}  // namespace orsa::devsim
