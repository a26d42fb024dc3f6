#pragma once
// Finding the device's port pair by name: the first input whose name holds the device marker,
// paired with the first output of exactly the same name.

#include "midi/MidiPortManager.h"

namespace orsa {

// Exact and case-sensitive, at any position: "ORSA70MX/A" does not hold it.
inline constexpr wchar_t kDeviceMarker[] = L"ORSA70M/";

// Closes both ports, then opens and starts the input (with `handler` and `context`) and opens the
// output of the first matching pair. False, with both ports closed, when no pair matches; error
// 1000 when a port cannot be opened.
bool FindAndOpenDevice(InputHandler handler, void* context);
void CloseDevicePorts();

}  // namespace orsa
