#pragma once
// Which RtMidi API serves a driver, decided when ports are first needed.

#include <RtMidi.h>

#include <optional>

#include "platform/midi/rtmidi/PortName.h"
#include "platform/midi/rtmidi/RtMidiDriver.h"

namespace orsa::platform::midi {

struct SelectedApi {
  RtMidi::Api api;
  PortNaming naming;
};

// Empty while the chosen API cannot serve (no sequencer device, no running JACK server); asked
// again on later calls, so a server started afterwards is found.
std::optional<SelectedApi> SelectApi(RtMidiApiChoice choice);

}  // namespace orsa::platform::midi
