#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

// Receives, once each, what the user should know about the platform's MIDI: why a system that is
// there was passed over, why none serves, and which one serves once one does after that. Called on
// the thread that lists the ports, with no lock of the driver's held; that a system does not answer
// a call (once for each stall) is said from another thread, while the call is still blocked.
using SystemNotice = std::function<void(const std::string& text)>;

// The platform's real MIDI backend, or a driver without ports where none was built in.
std::shared_ptr<IMidiDriver> CreateDefaultDriver(SystemNotice notice = {});

// A driver with no ports at all.
std::shared_ptr<IMidiDriver> CreateNullDriver();

}  // namespace orsa::platform::midi
