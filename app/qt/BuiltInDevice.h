#pragma once
// The built-in simulated device for demonstrations: a device of the chosen model on the in-process
// MIDI bus, answering at the simulator's fast pace in real time, installed as the MIDI driver.

#include "devsim/SimulatedDevice.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa::qt {

class BuiltInDevice {
 public:
  // `model` is '1' or '2'. The device is powered on and its bus is the MIDI driver from here on.
  explicit BuiltInDevice(char model);
  // Powers the device off and puts the default driver back.
  ~BuiltInDevice();
  BuiltInDevice(const BuiltInDevice&) = delete;
  BuiltInDevice& operator=(const BuiltInDevice&) = delete;

 private:
  platform::RealTimeDispatcher dispatcher_;
  platform::midi::VirtualBus bus_{dispatcher_};
  devsim::SimulatedDevice device_;
};

}  // namespace orsa::qt
