#pragma once
// A tiny scripted device for protocol and engine tests: it publishes an input and an output port of
// one name on a VirtualBus, records every message the host sends (with the moment it arrived) and
// answers as the test's script says.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes CommandMessage(uint8_t address, uint8_t command, uint8_t valueHigh, uint8_t valueLow) {
  return {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, address, command, valueHigh, valueLow, 0xF7};
}
inline Bytes HeartbeatMessage(uint8_t model) {
  return {0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, model, 0xF7};
}

struct ReceivedMessage {
  platform::Millis at = 0;
  Bytes bytes;
};

class ScriptedPeer {
 public:
  using Script = std::function<void(ScriptedPeer& peer, const Bytes& message)>;

  explicit ScriptedPeer(platform::midi::VirtualBus& bus, std::wstring name = L"ORSA70M/TEST")
      : bus_(bus) {
    input_ = bus_.AddHostInput(name);
    output_ = bus_.AddHostOutput(name, [this](const Bytes& message) {
      received.push_back({bus_.Scheduler().Now(), message});
      if (script) script(*this, message);
    });
  }

  // Sends `message` to the host `delay` ms from now.
  void Send(Bytes message, platform::Millis delay = 0) {
    bus_.Emit(input_, std::move(message), delay);
  }
  void Remove() {
    bus_.RemovePort(input_);
    bus_.RemovePort(output_);
  }

  // Address and command of a received command message; 0 when it is not one.
  static uint8_t AddressOf(const Bytes& m) { return m.size() == 11 ? m[6] : 0; }
  static uint8_t CommandOf(const Bytes& m) { return m.size() == 11 ? m[7] : 0; }

  Script script;
  std::vector<ReceivedMessage> received;

 private:
  platform::midi::VirtualBus& bus_;
  platform::midi::VirtualBus::PortId input_ = 0;
  platform::midi::VirtualBus::PortId output_ = 0;
};

}  // namespace orsa::testing
