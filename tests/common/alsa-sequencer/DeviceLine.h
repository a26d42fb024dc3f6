#pragma once
// What the kernel's USB MIDI client does between a device's MIDI line and the sequencer, with
// libasound's own coder: the line's bytes become events through a 256-byte coder (so a long
// System Exclusive message comes in pieces of at most 256 bytes, and a real-time byte in the
// middle of it as an event of its own between two pieces); an event for the device becomes the
// bytes on its line.

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/common/alsa-sequencer/FakeSequencer.h"
#include "tests/common/alsa-sequencer/SequencerCore.h"

namespace orsa::testing::fakealsa {

// The events, in order, that the device's bytes make (source and destination left unset).
std::vector<StoredEvent> EventsFromLine(const std::vector<uint8_t>& bytes,
                                        std::optional<RealTimeInsert> insert);

// The bytes an event puts on the device's line; empty for events that carry no MIDI.
std::vector<uint8_t> LineBytes(const StoredEvent& event);

}  // namespace orsa::testing::fakealsa
