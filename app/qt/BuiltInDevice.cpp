#include "app/qt/BuiltInDevice.h"

#include "platform/midi/MidiDriver.h"

namespace orsa::qt {

namespace {

devsim::DeviceConfig DemoConfig(char model) {
  devsim::DeviceConfig config;
  config.model = model;
  config.profile = devsim::TimingProfile::Fast();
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
