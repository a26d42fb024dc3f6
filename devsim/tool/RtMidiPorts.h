#pragma once
// The device's ports as RtMidi virtual ports, for the ALSA sequencer. Each publication opens two
// fresh clients of the same name, one with the port the host reads and one with the port it
// writes, both named alike; withdrawing closes them, so the ports vanish from every list.

#include <RtMidi.h>

#include <memory>
#include <mutex>
#include <string>

#include "devsim/DevicePorts.h"

namespace orsa::devsim {

class RtMidiPorts final : public IDevicePorts {
 public:
  RtMidiPorts(RtMidi::Api api, std::string clientName);
  ~RtMidiPorts() override;

  void Publish(const PortNames& names, Receiver receiver) override;
  void Withdraw() override;
  void Send(const std::vector<uint8_t>& message) override;

  // The last failure RtMidi reported, empty if none.
  std::string LastError() const;

 private:
  static void OnInput(double stamp, std::vector<unsigned char>* message, void* self);
  static void OnError(RtMidiError::Type type, const std::string& text, void* self);
  void Fail(const std::string& text);

  RtMidi::Api api_;
  std::string clientName_;
  mutable std::mutex mutex_;
  Receiver receiver_;
  std::unique_ptr<RtMidiIn> input_;    // receives what the host sends
  std::unique_ptr<RtMidiOut> output_;  // sends to the host
  std::string lastError_;
};

}  // namespace orsa::devsim
