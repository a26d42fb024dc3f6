#pragma once
// The discovery's side of the device choice (DeviceChoice.h): pairing the listed ports, picking the
// pair a search opens, asking the claim, and remembering the unit once it is open.

#include <optional>
#include <vector>

#include "midi/DeviceChoice.h"
#include "midi/MidiPortManager.h"

namespace orsa {

// Every input holding the device marker with its output, in input order (see DeviceChoice.h).
std::vector<DevicePortPair> PairDevicePorts(const std::vector<ListedMidiPort>& inputs,
                                            const std::vector<ListedMidiPort>& outputs,
                                            std::vector<std::wstring>* leftOut = nullptr);

// The pair a search opens among those listed now, under the choice and the unit found before;
// none when it is not (yet) listed. Error 1021 when it cannot be told apart from another.
std::optional<DevicePortPair> SelectDevicePortPair(const std::vector<DevicePortPair>& listed);

// Asks the claim about a pair about to be opened; error 1020 when it is refused.
void ClaimDevicePortPair(const DevicePortPair& pair);

// Remembers the pair just opened as the unit every later search looks for, together with the other
// units of its name listed beside it (paired, or inputs left out by their full names), which a
// later search never takes for it.
void RememberOpenedPair(const DevicePortPair& pair, const std::vector<DevicePortPair>& listed,
                        const std::vector<std::wstring>& leftOut);

}  // namespace orsa
