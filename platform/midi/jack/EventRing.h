#pragma once
// MIDI events from a JACK process callback to a thread of the program's own, through a JACK ring
// buffer (lock-free for one writer and one reader): each event is its length, then its bytes.

#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace orsa::platform::midi {

using EventLength = uint32_t;

// On the process thread; false, with nothing written, when the ring has no room for the event.
inline bool PutEvent(jack_ringbuffer_t* ring, const jack_midi_event_t& event) {
  const auto length = static_cast<EventLength>(event.size);
  if (jack_ringbuffer_write_space(ring) < sizeof length + length) return false;
  jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&length), sizeof length);
  jack_ringbuffer_write(ring, reinterpret_cast<const char*>(event.buffer), length);
  return true;
}

// On the reading thread: the next event's length, its bytes in `into` (as large as the largest
// event), or nothing while no whole event is in. The length is written before the bytes, so a
// reader may come between the two; the writer's wake-up after the bytes brings it back.
inline std::optional<EventLength> TakeEvent(jack_ringbuffer_t* ring, std::vector<uint8_t>& into) {
  EventLength length = 0;
  if (jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&length), sizeof length) !=
      sizeof length) {
    return std::nullopt;
  }
  if (jack_ringbuffer_read_space(ring) < sizeof length + length) return std::nullopt;
  jack_ringbuffer_read_advance(ring, sizeof length);
  jack_ringbuffer_read(ring, reinterpret_cast<char*>(into.data()), length);
  return length;
}

}  // namespace orsa::platform::midi
