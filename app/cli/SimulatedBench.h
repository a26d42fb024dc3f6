#pragma once
// The built-in simulated device: a device of the chosen model and pace on the in-process MIDI
// bus, in real time, installed as the MIDI driver.

#include <memory>

#include "devsim/SimulatedDevice.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa::cli {

class SimulatedBench {
 public:
  SimulatedBench(char model, const devsim::TimingProfile& profile);
  // Powers the device off; the caller puts another driver in place first.
  ~SimulatedBench();
  SimulatedBench(const SimulatedBench&) = delete;
  SimulatedBench& operator=(const SimulatedBench&) = delete;

  // The host's side of the bus, to install (or wrap) as the MIDI driver.
  std::shared_ptr<platform::midi::IMidiDriver> Driver() { return bus_.CreateDriver(); }

 private:
  platform::RealTimeDispatcher dispatcher_;
  platform::midi::VirtualBus bus_{dispatcher_};
  devsim::SimulatedDevice device_;
};

}  // namespace orsa::cli
