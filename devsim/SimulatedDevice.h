#pragma once
// A simulated device on the in-process MIDI bus, running on the bus's scheduler:
//
//   platform::midi::VirtualBus bus(clock);
//   devsim::SimulatedDevice device(bus, {.model = '1'});
//   device.PowerOn();
//
// The host finds it by its port name through bus.CreateDriver(). The bus must outlive the device.

#include <memory>

#include "devsim/DeviceConfig.h"
#include "devsim/DeviceModel.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa::devsim {

class SimulatedDevice {
 public:
  SimulatedDevice(platform::midi::VirtualBus& bus, DeviceConfig config = {});
  ~SimulatedDevice();  // powers off: the ports vanish
  SimulatedDevice(const SimulatedDevice&) = delete;
  SimulatedDevice& operator=(const SimulatedDevice&) = delete;

  void PowerOn() { model_->PowerOn(); }
  void PowerOff() { model_->PowerOff(); }

  DeviceModel& Model() { return *model_; }
  DeviceModel* operator->() { return model_.get(); }

 private:
  std::shared_ptr<DeviceModel> model_;
};

}  // namespace orsa::devsim
