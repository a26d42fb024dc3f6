#pragma once
// The system's MIDI, as chosen by the user: the ALSA sequencer (through RtMidi), a JACK server, or
// whichever of the two serves first.

#include <memory>

#include "platform/midi/DefaultDriver.h"
#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

enum class SystemMidiApi {
  kAuto,  // the ALSA sequencer when it can be opened, else JACK when a server runs
  kAlsa,
  kJack,
};

// Never fails: until the chosen system serves, the driver lists no ports and refuses to open any,
// and asks again at each listing, so a server started later is found.
std::shared_ptr<IMidiDriver> CreateSystemMidiDriver(SystemMidiApi api, SystemNotice notice = {});

}  // namespace orsa::platform::midi
