#pragma once
// The simulated device of the window programs under test: model '2' at the fast pace, a heartbeat
// every second (as orsa-devsim sends, so that a connection takes about a second), on the
// in-process bus in real time, installed as the MIDI driver while it lives. Its faults come from
// the command line: --silence COMPONENT:KIND[:TIMES], any number of times.

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "devsim/FaultText.h"
#include "devsim/SimulatedDevice.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa::testing {

class FaultyDevice {
 public:
  static constexpr platform::Millis kHeartbeatPeriodMillis = 1000;

  // None, with the reason on standard error, when the arguments are not of that form.
  static std::optional<devsim::DeviceConfig> ConfigFrom(int argc, char** argv) {
    devsim::DeviceConfig config;
    config.profile = devsim::TimingProfile::Fast();
    config.heartbeatPeriod = kHeartbeatPeriodMillis;
    for (int i = 1; i < argc; ++i) {
      if (std::string_view(argv[i]) != "--silence" || i + 1 == argc) {
        std::fprintf(stderr, "usage: %s [--silence COMPONENT:KIND[:TIMES]]...\n", argv[0]);
        return std::nullopt;
      }
      try {
        config.faults.silences.push_back(devsim::ParseSilence(argv[++i]));
      } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return std::nullopt;
      }
    }
    return config;
  }

  explicit FaultyDevice(const devsim::DeviceConfig& config) : device_(bus_, config) {
    device_.PowerOn();
    platform::midi::SetDriver(bus_.CreateDriver());
  }
  ~FaultyDevice() { platform::midi::SetDriver(nullptr); }
  FaultyDevice(const FaultyDevice&) = delete;
  FaultyDevice& operator=(const FaultyDevice&) = delete;

 private:
  platform::RealTimeDispatcher dispatcher_;
  platform::midi::VirtualBus bus_{dispatcher_};
  devsim::SimulatedDevice device_;
};

}  // namespace orsa::testing
