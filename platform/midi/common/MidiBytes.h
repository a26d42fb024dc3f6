#pragma once
// The MIDI wire's own bytes that the backends look at when they take messages apart.

#include <cstdint>

namespace orsa::platform::midi {

inline constexpr uint8_t kSystemExclusive = 0xF0;
inline constexpr uint8_t kEndOfExclusive = 0xF7;
// Timing clock and the other one-byte messages that may fall anywhere, even inside System
// Exclusive.
inline constexpr uint8_t kFirstRealTime = 0xF8;
// Set in every status byte, clear in every data byte.
inline constexpr uint8_t kStatusBit = 0x80;

}  // namespace orsa::platform::midi
