#pragma once

#include <memory>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

// The platform's real MIDI backend, or a driver without ports where none was built in.
std::shared_ptr<IMidiDriver> CreateDefaultDriver();

// A driver with no ports at all.
std::shared_ptr<IMidiDriver> CreateNullDriver();

}  // namespace orsa::platform::midi
