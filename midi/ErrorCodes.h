#pragma once
// The error the MIDI layer raises. Every layer adds its own codes to orsa::error, so that a front
// end reads one namespace for all of them.

#include <cstdint>

namespace orsa::error {

// A port of the device would not open or start; the exception's detail carries the driver's result.
inline constexpr int32_t kMidiOpen = 1000;

}  // namespace orsa::error
