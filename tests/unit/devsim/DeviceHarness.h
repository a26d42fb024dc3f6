/*
 * Runs a device model on a virtual clock and lets a test talk to it as the host. A request is
 * encoded, handed to the receiver that the model gave when it published its ports, and the clock
 * is then run; what the model sends back is recorded with its time. Each call returns only what
 * was recorded during that call, while the full record stays readable for later checks. The clock
 * moves only when a test makes it, so delays of hours cost nothing.
 */
#pragma once
// A device on the virtual clock behind recording ports: the test plays the host, sending bytes in
// and reading what came out, with the time each thing happened.

#include <memory>
#include <string>
#include <vector>

#include "devsim/BulkDump.h"
#include "devsim/CommandMessage.h"
#include "devsim/DeviceModel.h"
#include "platform/VirtualClock.h"

namespace orsa::testing {

using Bytes = std::vector<uint8_t>;

struct Sent {
  platform::Millis time;
  Bytes bytes;
};

struct PortEvent {
  platform::Millis time;
  bool published;
  devsim::PortNames names;
};

class RecordingPorts final : public devsim::IDevicePorts {
 public:
  explicit RecordingPorts(platform::VirtualClock& clock) : clock_(clock) {}

  void Publish(const devsim::PortNames& names, Receiver receiver) override {
    receiver_ = std::move(receiver);
    events.push_back({clock_.Now(), true, names});
  }
  void Withdraw() override {
    receiver_ = nullptr;
    events.push_back({clock_.Now(), false, {}});
  }
  void Send(const std::vector<uint8_t>& message) override {
    sent.push_back({clock_.Now(), message});
  }
  // What the host sends; lost while the ports are away.
  void FromHost(const Bytes& message) {
    if (receiver_) receiver_(message);
  }
  bool Published() const { return static_cast<bool>(receiver_); }

  std::vector<Sent> sent;
  std::vector<PortEvent> events;

 private:
  platform::VirtualClock& clock_;
  Receiver receiver_;
};

class DeviceHarness {
 public:
  explicit DeviceHarness(devsim::DeviceConfig config = {})
      : ports(std::make_shared<RecordingPorts>(clock)),
        device(devsim::DeviceModel::Create(clock, ports, std::move(config))) {
    // Tests read the first port event right after construction, so the device has to be on before
    // the constructor ends.
    device->PowerOn();
  }

  // Sends a request and lets `wait` ms pass; returns what the device sent meanwhile.
  std::vector<Bytes> Ask(uint8_t address, uint8_t command, uint8_t value = 0,
                         platform::Millis wait = 0) {
    return Send(devsim::EncodeCommandMessage({address, command, value}), wait);
  }
  std::vector<Bytes> Send(const Bytes& message, platform::Millis wait = 0) {
    const size_t before = ports->sent.size();
    ports->FromHost(message);
    // Runs what is due now, so that even a wait of 0 catches immediate replies.
    clock.RunDue();
    if (wait > 0) clock.Advance(wait);
    std::vector<Bytes> replies;
    // Takes in unasked messages too, such as periodic heartbeats.
    for (size_t i = before; i < ports->sent.size(); ++i) replies.push_back(ports->sent[i].bytes);
    return replies;
  }
  std::vector<Bytes> WriteBlock(devsim::Component component, uint32_t block, const Bytes& image,
                                platform::Millis wait = 0) {
    const uint32_t length = devsim::BlockLength(component, block);
    const auto first = image.begin() + block * devsim::kBlockSize;
    return Send(
        devsim::EncodeBulkDump(devsim::Layout(component).tag, block, Bytes(first, first + length)),
        wait);
  }

  // The clock is declared first because the ports keep a reference to it and the device is built
  // from both.
  platform::VirtualClock clock;
  std::shared_ptr<RecordingPorts> ports;
  std::shared_ptr<devsim::DeviceModel> device;
};

inline Bytes Reply(uint8_t address, uint8_t command, uint16_t value) {
  return devsim::EncodeCommandMessage({address, command, value});
}

}  // namespace orsa::testing
