#pragma once
// Finding the device's port pair by name: an input whose name holds the device marker, paired
// with an output of exactly the same name; the first such pair unless a unit has been chosen or
// found before (DeviceChoice.h).

#include "midi/MidiPortManager.h"

namespace orsa {

// Exact and case-sensitive, at any position: "ORSA70MX/A" does not hold it.
inline constexpr wchar_t kDeviceMarker[] = L"ORSA70M/";

// Closes both ports, then opens and starts the input (with `handler` and `context`) and opens the
// output of the pair the choice selects. False, with both ports closed, when it is not listed;
// error 1000 when a port cannot be opened, 1020 when the unit is claimed by another updater, 1021
// when it cannot be told apart from another unit of its name.
bool FindAndOpenDevice(InputHandler handler, void* context);
void CloseDevicePorts();

}  // namespace orsa
