#pragma once
// The built-in simulated device behind --simulate: a device of the chosen model and pace on the
// in-process MIDI bus, answering in real time on its own dispatcher thread, for demonstrations and
// service benches without hardware.

#include <memory>

#include "devsim/SimulatedDevice.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa {

class BuiltInDevice {
 public:
  // `model` is '1' or '2'. The device is powered on at once.
  BuiltInDevice(char model, const devsim::TimingProfile& profile);
  // Powers the device off; put another MIDI driver in place first.
  ~BuiltInDevice();
  BuiltInDevice(const BuiltInDevice&) = delete;
  BuiltInDevice& operator=(const BuiltInDevice&) = delete;

  // The host's side of the bus, to install (or wrap) as the MIDI driver.
  std::shared_ptr<platform::midi::IMidiDriver> Driver() { return bus_.CreateDriver(); }

 private:
  platform::RealTimeDispatcher dispatcher_;
  platform::midi::VirtualBus bus_{dispatcher_};
  devsim::SimulatedDevice device_;
};

}  // namespace orsa
