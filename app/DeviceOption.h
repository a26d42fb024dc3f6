#pragma once
// What --device takes in both programs: a number is a unit's position in the device list
// (--list-devices, from 1), anything else its listed name or either of its full port names.

#include <optional>
#include <string>

#include "midi/DeviceChoice.h"

namespace orsa {

// The choice `text` names; none, with `problem` saying why, for an empty text or position 0.
std::optional<DeviceChoice> DeviceChoiceFromText(const std::string& text, std::string& problem);

// The option's help text.
extern const char* const kDeviceOptionHelp;

}  // namespace orsa
