#pragma once
// The MIDI backend for a real device, chosen by --midi-api. The names it accepts differ by
// platform: ALSA and JACK through RtMidi on Linux, the multimedia API on Windows.

#include <memory>
#include <string>
#include <vector>

#include "platform/midi/DefaultDriver.h"
#include "platform/midi/MidiDriver.h"

namespace orsa::cli {

// The values --midi-api accepts; the first is the default.
std::vector<std::string> SystemMidiApis();

// `notice` hears what the user should know about the system's MIDI (see SystemNotice).
std::shared_ptr<platform::midi::IMidiDriver> CreateSystemMidiDriver(
    const std::string& api, platform::midi::SystemNotice notice);

}  // namespace orsa::cli
