#pragma once
// The updater's MIDI driver with the sweep's updater-side faults: it numbers the messages sent,
// fails the send of one of them (nothing goes out), or fails the first start of an input after
// one of them.

#include <optional>

#include "tests/common/ForwardingMidiDriver.h"

namespace orsa::testing::sweep {

class HostFaultDriver final : public ForwardingMidiDriver {
 public:
  using ForwardingMidiDriver::ForwardingMidiDriver;

  std::optional<int> failSendOf;
  std::optional<int> failStartAfter;

  MidiResult StartInput(MidiInHandle port) override {
    if (failStartAfter && sent_ > *failStartAfter) {
      failStartAfter.reset();
      return platform::midi::kError;
    }
    return ForwardingMidiDriver::StartInput(port);
  }
  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override {
    const int index = sent_++;
    if (failSendOf && *failSendOf == index) return platform::midi::kError;
    return ForwardingMidiDriver::SendLong(port, header);
  }

 private:
  int sent_ = 0;
};

}  // namespace orsa::testing::sweep
