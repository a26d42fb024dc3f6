#pragma once
// The names a driver lists now, in one direction.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/midi/MidiDriver.h"

namespace orsa::testing {

inline std::vector<std::wstring> ListNames(platform::midi::IMidiDriver& driver, bool input) {
  std::vector<std::wstring> names(input ? driver.InputCount() : driver.OutputCount());
  for (uint32_t id = 0; id < names.size(); ++id) {
    if (input) {
      driver.InputName(id, names[id]);
    } else {
      driver.OutputName(id, names[id]);
    }
  }
  return names;
}

}  // namespace orsa::testing
