#pragma once

#include <RtMidi.h>

#include <memory>

namespace orsa::platform::midi {

// Destroys an RtMidi output safely. RtMidi 5.0's JACK output frees its ring buffer before closing
// its JACK client, so a process cycle that began before the port was closed can read freed memory
// (seen as crashes in jack_ringbuffer_peek). Closing the port first and letting that cycle end
// before the destruction avoids it.
void ReleaseRtMidiOut(std::unique_ptr<RtMidiOut> out);

}  // namespace orsa::platform::midi
