#pragma once
// The Windows multimedia MIDI backend: the driver interface on midiIn*/midiOut* with callback
// functions, one to one.

#include <memory>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

std::shared_ptr<IMidiDriver> CreateWinMmDriver();

}  // namespace orsa::platform::midi
