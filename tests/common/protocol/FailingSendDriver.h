#pragma once
// A driver that passes everything to another one, but can report a chosen result for sends, fail
// the port listing with an exception, and records when the input ports were listed.

#include <functional>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "tests/common/ForwardingMidiDriver.h"

namespace orsa::testing {

class FailingSendDriver final : public ForwardingMidiDriver {
 public:
  using ForwardingMidiDriver::ForwardingMidiDriver;

  // Returned by SendLong (after passing the message on) when set.
  std::optional<MidiResult> sendResult;
  // Run at each listing of the input ports; may throw.
  std::function<void()> onInputCount;
  std::vector<platform::Millis> inputListings;

  uint32_t InputCount() override {
    inputListings.push_back(platform::Clock().Now());
    if (onInputCount) onInputCount();
    return ForwardingMidiDriver::InputCount();
  }
  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override {
    const MidiResult result = ForwardingMidiDriver::SendLong(port, header);
    return sendResult ? *sendResult : result;
  }
};

}  // namespace orsa::testing
