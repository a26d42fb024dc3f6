/*
 * Runs a device model on the bus's scheduler and ports, and powers it off on destruction even if
 * others share it.
 */
#include "devsim/SimulatedDevice.h"

#include "devsim/VirtualBusPorts.h"

namespace orsa::devsim {

SimulatedDevice::SimulatedDevice(platform::midi::VirtualBus& bus, DeviceConfig config)
    : model_(DeviceModel::Create(bus.Scheduler(), std::make_shared<VirtualBusPorts>(bus),
                                 std::move(config))) {}

SimulatedDevice::~SimulatedDevice() {
  model_->PowerOff();
}

}  // namespace orsa::devsim
