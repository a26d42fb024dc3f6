#pragma once
// The simulated device as a USB MIDI device on the fake ALSA sequencer: publishing plugs it in as
// a kernel client named after the port name, with its one port "<name> MIDI 1", at the next
// device number not yet given out, so that each reboot brings it back under a new number;
// withdrawing unplugs it. What the host sends reaches the receiver on the fake's delivery thread,
// System Exclusive joined whole; what the device sends goes out through the kernel's coder.

#include <mutex>
#include <optional>
#include <vector>

#include "devsim/DevicePorts.h"

namespace orsa::testing::fakealsa {

class UsbDevicePorts final : public devsim::IDevicePorts {
 public:
  UsbDevicePorts() = default;
  ~UsbDevicePorts() override;
  UsbDevicePorts(const UsbDevicePorts&) = delete;
  UsbDevicePorts& operator=(const UsbDevicePorts&) = delete;

  void Publish(const devsim::PortNames& names, Receiver receiver) override;
  void Withdraw() override;
  void Send(const std::vector<uint8_t>& message) override;

  // The client number of each publication, in order.
  std::vector<int> Clients() const;

 private:
  void WithdrawLocked();

  mutable std::mutex mutex_;
  std::optional<int> client_;
  std::vector<int> clients_;
};

}  // namespace orsa::testing::fakealsa
