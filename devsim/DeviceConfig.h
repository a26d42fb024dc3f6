#pragma once
// Everything that makes one simulated device: its model, what it has installed, its pace, its
// port name and the faults it shows.

#include <array>
#include <cstdint>
#include <string>

#include "devsim/ComponentLayout.h"
#include "devsim/Faults.h"
#include "devsim/TimingProfile.h"
#include "platform/Clock.h"

namespace orsa::devsim {

inline constexpr char kDefaultPortName[] = "ORSA70M/ORSA70MX";

struct DeviceConfig {
  char model = '2';
  // What is installed at power-on, indexed by component; older than the shipped firmware so that
  // an update has work to do.
  std::array<uint16_t, kMaxComponents> versions = {100, 99, 100};
  std::array<uint16_t, kMaxComponents> checksums = {0, 0, 0};
  std::array<int, kMaxComponents> modes = {0, 0, 0};
  TimingProfile profile = TimingProfile::Instant();
  std::string portName = kDefaultPortName;
  // Unasked heartbeats; 0: only on request.
  platform::Millis heartbeatPeriod = 0;
  // One heartbeat the moment the ports appear. Off by default: no host can have opened the
  // ports yet, so a real device's first announcement goes unheard.
  bool heartbeatOnPowerUp = false;
  Faults faults{};
};

}  // namespace orsa::devsim
