#include "app/cli/SimulatedBench.h"

namespace orsa::cli {
namespace {

// Like a real device, it announces itself now and then without being asked.
constexpr platform::Millis kHeartbeatPeriodMillis = 1000;

devsim::DeviceConfig BenchConfig(char model, const devsim::TimingProfile& profile) {
  devsim::DeviceConfig config;
  config.model = model;
  config.profile = profile;
  config.heartbeatPeriod = kHeartbeatPeriodMillis;
  return config;
}

}  // namespace

SimulatedBench::SimulatedBench(char model, const devsim::TimingProfile& profile)
    : device_(bus_, BenchConfig(model, profile)) {
  device_.PowerOn();
}

SimulatedBench::~SimulatedBench() {
  device_.PowerOff();
}

}  // namespace orsa::cli
