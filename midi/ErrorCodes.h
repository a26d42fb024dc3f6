#pragma once
// The errors the MIDI layer raises. Every layer adds its own codes to orsa::error, so that a front
// end reads one namespace for all of them.

#include <cstdint>

namespace orsa::error {

// A port of the device would not open or start; the exception's detail carries the driver's result.
inline constexpr int32_t kMidiOpen = 1000;
// The unit chosen is claimed by another updater (DeviceChoice.h).
inline constexpr int32_t kDeviceInUse = 1020;
// The unit chosen, or a unit to be found again, shares its name with another that the MIDI system
// does not tell apart from it.
inline constexpr int32_t kDeviceAmbiguous = 1021;

}  // namespace orsa::error
