#pragma once

#include <RtMidi.h>

#include <memory>

namespace orsa::platform::midi {

// The only way an RtMidi input or output is destroyed. RtMidi 5.0's JACK output frees its ring
// buffer before closing its JACK client, so a process cycle that began before the port was closed
// can read freed memory (seen as crashes in jack_ringbuffer_peek). Closing the port first and
// letting that cycle end before the destruction avoids it; inputs go the same way so that no
// teardown order is left to chance.
void ReleaseRtMidi(std::unique_ptr<RtMidiIn> in);
void ReleaseRtMidi(std::unique_ptr<RtMidiOut> out);

}  // namespace orsa::platform::midi
