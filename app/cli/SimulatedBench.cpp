#include "app/cli/SimulatedBench.h"

namespace orsa::cli {
namespace {

devsim::DeviceConfig BenchConfig(char model, const devsim::TimingProfile& profile) {
  devsim::DeviceConfig config;
  config.model = model;
  config.profile = profile;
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
