#include "app/BuiltInDevice.h"

namespace orsa {
namespace {

// Announcing itself this often, the device is found within half a second of a search instead of
// after the updater's five-second wait for an unasked heartbeat and its request.
constexpr platform::Millis kHeartbeatPeriodMillis = 500;

devsim::DeviceConfig BuiltInConfig(char model, const devsim::TimingProfile& profile) {
  devsim::DeviceConfig config;
  config.model = model;
  config.profile = profile;
  config.heartbeatPeriod = kHeartbeatPeriodMillis;
  return config;
}

}  // namespace

BuiltInDevice::BuiltInDevice(char model, const devsim::TimingProfile& profile)
    : device_(bus_, BuiltInConfig(model, profile)) {
  device_.PowerOn();
}

BuiltInDevice::~BuiltInDevice() {
  device_.PowerOff();
}

}  // namespace orsa
