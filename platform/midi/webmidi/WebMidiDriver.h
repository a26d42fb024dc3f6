#pragma once
// The Web MIDI backend: the browser's MIDI access object, granted with System Exclusive by the
// page (app/web/page.js) before the updater starts. Ports are listed by MIDIPort.name and opened
// by MIDIPort.id, only while their state is "connected"; a device that reboots makes its ports
// disconnected and connected again, and the next listing shows it. The browser hands over whole
// messages; they are delivered from the page's main fiber (see platform/web/Cooperative.h), never
// inside the browser's own event.

#include <memory>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

std::shared_ptr<IMidiDriver> CreateWebMidiDriver();

}  // namespace orsa::platform::midi
