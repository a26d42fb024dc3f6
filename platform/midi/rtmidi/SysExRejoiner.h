#pragma once
// The ALSA sequencer hands on System Exclusive in pieces of at most 256 bytes, and RtMidi joins
// them; but a real-time byte (timing clock, active sensing, ...) that arrives between two pieces
// ends RtMidi's message: it hands on the pieces so far with that byte at the end, then the rest as
// a message of its own that has no status byte. MIDI lets real-time bytes fall anywhere, even
// inside System Exclusive, so the updater puts such a message back together, and hands the
// real-time byte on by itself before it. A message that grows past kLongestRejoined is dropped
// rather than kept growing: an endless one, cut by real-time bytes, would take all memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orsa::platform::midi {

// Longer than any message the device sends, and than the port manager's receive buffer.
inline constexpr size_t kLongestRejoined = 1024;

class SysExRejoiner {
 public:
  using Deliver = std::function<void(const uint8_t* bytes, size_t length)>;
  using Dropped = std::function<void()>;

  // One message as RtMidi handed it on; `deliver` receives every message that is whole by now,
  // `dropped` hears of one dropped as too long (once; its later pieces are passed over). On
  // RtMidi's input thread only.
  void Take(const uint8_t* bytes, size_t length, const Deliver& deliver,
            const Dropped& dropped = {});

 private:
  // The System Exclusive interrupted so far, without the byte that interrupted it.
  std::vector<uint8_t> partial_;
};

}  // namespace orsa::platform::midi
