#pragma once

#include <RtMidi.h>

#include <string>

namespace orsa::platform::midi {

// Installed on every RtMidi object: without an error callback RtMidi prints its warnings and
// throws on errors; the driver reads failures back from the objects' state instead.
inline void IgnoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

}  // namespace orsa::platform::midi
