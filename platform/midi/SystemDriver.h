#pragma once
// The system's MIDI, as chosen by the user: the ALSA sequencer (through RtMidi), a JACK server, or
// whichever of the two serves first.

#include <memory>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

enum class SystemMidiApi {
  kAuto,  // ALSA when the sequencer's device exists, else JACK when a server runs
  kAlsa,
  kJack,
};

// Never fails: until the chosen system serves, the driver lists no ports and refuses to open any,
// and asks again at each listing, so a server started later is found.
std::shared_ptr<IMidiDriver> CreateSystemMidiDriver(SystemMidiApi api);

}  // namespace orsa::platform::midi
