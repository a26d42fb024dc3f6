#pragma once
// The system's MIDI, as chosen by the user: the ALSA sequencer (through RtMidi), a JACK server, or
// whichever of the two serves first.

#include <memory>

#include "platform/Scheduler.h"
#include "platform/midi/DefaultDriver.h"
#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

// How long a call into a JACK server may go unanswered before the user hears of it. A server
// answers within milliseconds; one that waits for a slow client holds a call back for up to that
// client's time-out (5 s in the suite's servers, 0.5 s by default).
inline constexpr Millis kJackAnswerLimit = 5000;

enum class SystemMidiApi {
  kAuto,  // the ALSA sequencer when it can be opened, else JACK when a server runs
  kAlsa,
  kJack,
};

// Never fails: until the chosen system serves, the driver lists no ports and refuses to open any,
// and asks again at each listing, so a server started later is found. A JACK server that leaves a
// call unanswered for seconds is said through `notice` too, from a thread of the driver's own
// (from `watchScheduler`'s, when given: a test's virtual clock).
std::shared_ptr<IMidiDriver> CreateSystemMidiDriver(SystemMidiApi api, SystemNotice notice = {},
                                                    IScheduler* watchScheduler = nullptr);

}  // namespace orsa::platform::midi
