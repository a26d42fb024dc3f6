// Arbitrary device input through the port manager's receive path into the input router and the
// receive handlers, and straight into the router for lengths the receive buffer never delivers.
// Whatever arrives, the recorded model stays one the engine knows and the router reads nothing
// outside the message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "midi/DeviceDiscovery.h"
#include "midi/MidiPortManager.h"
#include "platform/VirtualClock.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"
#include "protocol/DeviceProtocol.h"

namespace {

using orsa::protocol::CDeviceProtocol;

class NoProgress final : public orsa::protocol::IProgressTicker {
 public:
  void Tick(int32_t, int32_t) override {}
};

struct Harness {
  Harness() : scoped(clock), bus(clock), protocol(ticker) {
    input = bus.AddHostInput(L"ORSA70M/FUZZ");
    bus.AddHostOutput(L"ORSA70M/FUZZ", [](const std::vector<uint8_t>&) {});
    orsa::platform::midi::SetDriver(bus.CreateDriver());
    orsa::CreateMidiPortManager();
    if (!orsa::FindAndOpenDevice(&CDeviceProtocol::RouteIncomingMessage, &protocol)) std::abort();
  }

  orsa::platform::VirtualClock clock;
  orsa::platform::ScopedClock scoped;
  orsa::platform::midi::VirtualBus bus;
  orsa::platform::midi::VirtualBus::PortId input = 0;
  NoProgress ticker;
  CDeviceProtocol protocol;
};

void CheckRecorded(const CDeviceProtocol& protocol) {
  const int32_t model = protocol.modelCharacter.load();
  const int32_t count = protocol.componentCount.load();
  const bool known =
      (model == -1 && count == 0) || (model == 0x31 && count == 2) || (model == 0x32 && count == 3);
  if (!known) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  // Each run starts from a fresh record, so that a finding does not depend on earlier inputs.
  harness.protocol.modelCharacter = -1;
  harness.protocol.componentCount = 0;

  // The input as a stream of messages, each ending at an end-of-exclusive byte.
  size_t begin = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xF7 || i + 1 == size) {
      harness.bus.Emit(harness.input, std::vector<uint8_t>(data + begin, data + i + 1));
      begin = i + 1;
    }
  }
  harness.clock.RunDue();
  CheckRecorded(harness.protocol);

  // A copy of exactly `size` bytes, so that any read past the end is caught.
  std::vector<uint8_t> copy(data, data + size);
  CDeviceProtocol::RouteIncomingMessage(&harness.protocol, copy.data(),
                                        static_cast<uint32_t>(copy.size()));
  CheckRecorded(harness.protocol);
  return 0;
}
