#pragma once
// The device's ports on the in-process MIDI bus: what the device sends arrives at the host's
// input port, what the host sends to its output port reaches the device.

#include <mutex>
#include <optional>
#include <string>

#include "devsim/DevicePorts.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa::devsim {

class VirtualBusPorts final : public IDevicePorts {
 public:
  // The bus must outlive the ports. A `unit` key has the host tell this device's ports from
  // another device's of the same name.
  explicit VirtualBusPorts(platform::midi::VirtualBus& bus, std::string unit = {});
  ~VirtualBusPorts() override;

  void Publish(const PortNames& names, Receiver receiver) override;
  void Withdraw() override;
  void Send(const std::vector<uint8_t>& message) override;
  bool HostListening() const override;

 private:
  platform::midi::VirtualBus& bus_;
  const std::wstring unit_;
  mutable std::mutex mutex_;
  std::optional<platform::midi::VirtualBus::PortId> hostInput_;
  std::optional<platform::midi::VirtualBus::PortId> hostOutput_;
};

}  // namespace orsa::devsim
