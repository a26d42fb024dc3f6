#pragma once
// The RtMidi backend: ALSA sequencer or JACK on Linux, CoreMIDI on macOS.

#include <memory>
#include <string>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

enum class RtMidiApiChoice {
  kAuto,  // ALSA when /dev/snd/seq exists, else JACK when a server runs, else no ports
  kAlsa,
  kJack,
};

// Never fails: where the chosen API is unavailable the driver lists no ports.
std::shared_ptr<IMidiDriver> CreateRtMidiDriver(RtMidiApiChoice api);

// Whether the backend was built in.
bool RtMidiAvailable();

}  // namespace orsa::platform::midi
