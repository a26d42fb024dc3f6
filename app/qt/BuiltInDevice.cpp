#include "app/qt/BuiltInDevice.h"

#include "platform/midi/MidiDriver.h"

namespace orsa::qt {

namespace {

// Announcing itself this often, the device is found within half a second of a search instead of
// after the updater's five-second wait for an unasked heartbeat and its request.
constexpr platform::Millis kDemoHeartbeatPeriod = 500;

devsim::DeviceConfig DemoConfig(char model) {
  devsim::DeviceConfig config;
  config.model = model;
  config.profile = devsim::TimingProfile::Fast();
  config.heartbeatPeriod = kDemoHeartbeatPeriod;
  return config;
}

}  // namespace

BuiltInDevice::BuiltInDevice(char model) : device_(bus_, DemoConfig(model)) {
  platform::midi::SetDriver(bus_.CreateDriver());
  device_.PowerOn();
}

BuiltInDevice::~BuiltInDevice() {
  platform::midi::SetDriver(nullptr);
  device_.PowerOff();
}

}  // namespace orsa::qt
