#pragma once
// The RtMidi backend on the ALSA sequencer. RtMidi carries the data through virtual ports of our
// own; the driver lists the other clients' ports by address and subscribes ours to the chosen one
// by that address, so the port opened is the port that was listed whatever came or went in
// between. Port ids refer to the last listing of their direction; the driver's own ports are never
// listed.

#include <memory>
#include <string>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

// Never fails: while the sequencer cannot be opened the driver lists no ports, and tries again at
// each listing.
std::shared_ptr<IMidiDriver> CreateRtMidiDriver();

// An attempt to reach the sequencer now.
struct AlsaOpening {
  std::shared_ptr<IMidiDriver> driver;  // null when the sequencer cannot be opened
  bool present = true;                  // false: the system has no sequencer at all
  std::string problem;                  // the system's reason when there is no driver
};
AlsaOpening OpenRtMidiDriver();

}  // namespace orsa::platform::midi
