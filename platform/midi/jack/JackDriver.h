#pragma once
// The JACK backend, on the JACK library itself: two clients for the driver's whole life, one with
// its inputs and one with its outputs. Port ids refer to the last listing of their direction, and a
// port is opened by connecting a port of ours with the listed port by its full JACK name, so the
// port opened is the port that was chosen whatever registered or vanished in between. The driver's
// own ports are never listed. Ports are listed under their short names, less the direction that an
// ALSA bridge adds to them (BridgedPortName.h), so both directions of a bridged device pair up.

#include <memory>

#include "platform/midi/MidiDriver.h"
#include "platform/midi/common/AnswerWatch.h"

namespace orsa::platform::midi {

// Never fails: while no server answers, the driver lists no ports and asks again at each listing.
// Its calls into the server are watched by `watch`, when there is one.
std::shared_ptr<IMidiDriver> CreateJackDriver(std::shared_ptr<AnswerWatch> watch = nullptr);

// Whether a JACK server answers now; never starts one.
bool JackServerRunning(AnswerWatch* watch = nullptr);

}  // namespace orsa::platform::midi
