#pragma once
// The simulated device as a USB MIDI device on the fake ALSA sequencer: publishing plugs it in as
// a kernel client named after the port name, with its one port "<name> MIDI 1"; withdrawing
// unplugs it. By default each publication takes the next device number not yet given out, so
// that each reboot brings the device back under a new number (as when another card took its
// slot meanwhile); or it comes back under its first number, as the kernel gives a replugged
// card its free slot again. What the host sends reaches the receiver on the fake's delivery thread,
// System Exclusive joined whole; what the device sends goes out through the kernel's coder.

#include <mutex>
#include <optional>
#include <vector>

#include "devsim/DevicePorts.h"

namespace orsa::testing::fakealsa {

class UsbDevicePorts final : public devsim::IDevicePorts {
 public:
  enum class Replug { kNextNumber, kSameNumber };

  explicit UsbDevicePorts(Replug replug = Replug::kNextNumber) : replug_(replug) {}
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

  const Replug replug_;
  mutable std::mutex mutex_;
  std::optional<int> client_;
  std::vector<int> clients_;
};

}  // namespace orsa::testing::fakealsa
