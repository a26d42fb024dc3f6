#pragma once
// The ALSA sequencer hands on System Exclusive in pieces of at most 256 bytes, and RtMidi joins
// them; but a real-time byte (timing clock, active sensing, ...) that arrives between two pieces
// ends RtMidi's message: it hands on the pieces so far with that byte at the end, then the rest as
// a message of its own that has no status byte. MIDI lets real-time bytes fall anywhere, even
// inside System Exclusive, so the updater puts such a message back together, and hands the
// real-time byte on by itself before it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orsa::platform::midi {

class SysExRejoiner {
 public:
  using Deliver = std::function<void(const uint8_t* bytes, size_t length)>;

  // One message as RtMidi handed it on; `deliver` receives every message that is whole by now.
  // On RtMidi's input thread only.
  void Take(const uint8_t* bytes, size_t length, const Deliver& deliver);

 private:
  // The System Exclusive interrupted so far, without the byte that interrupted it.
  std::vector<uint8_t> partial_;
};

}  // namespace orsa::platform::midi
