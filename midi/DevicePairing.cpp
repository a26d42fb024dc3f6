// Which output goes with which input of the device. Units of one name list their inputs and outputs
// under that one name; the unit key of each port (PortIdentity) says which belong together where
// the MIDI system can tell.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "midi/DeviceChoice.h"
#include "midi/DeviceDiscovery.h"
#include "midi/DeviceSelection.h"

namespace orsa {
namespace {

// How the unit keys place one input among the outputs of its name.
struct UnitOutput {
  std::optional<uint32_t> output;  // the one output of the input's key
  bool several = false;            // more than one output has the input's key
};

UnitOutput OutputOfUnit(const ListedMidiPort& input, const std::vector<ListedMidiPort>& outputs,
                        const std::vector<uint32_t>& ofName) {
  UnitOutput found;
  for (const uint32_t j : ofName) {
    if (outputs[j].identity.unit != input.identity.unit) continue;
    if (found.output) return {std::nullopt, true};
    found.output = j;
  }
  return found;
}

DevicePortPair MakePair(const std::vector<ListedMidiPort>& inputs,
                        const std::vector<ListedMidiPort>& outputs, uint32_t i, uint32_t j,
                        bool distinct) {
  return {i,       j, inputs[i].name, inputs[i].identity.fullName, outputs[j].identity.fullName,
          distinct};
}

}  // namespace

std::vector<DevicePortPair> PairDevicePorts(const std::vector<ListedMidiPort>& inputs,
                                            const std::vector<ListedMidiPort>& outputs,
                                            std::vector<std::wstring>* leftOut) {
  // Inputs holding the marker, and outputs of their names, in listing order, by name.
  std::map<std::wstring, std::vector<uint32_t>> inputsByName;
  for (uint32_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].name.find(kDeviceMarker) != std::wstring::npos) {
      inputsByName[inputs[i].name].push_back(i);
    }
  }
  std::map<std::wstring, std::vector<uint32_t>> outputsByName;
  for (uint32_t j = 0; j < outputs.size(); ++j) {
    auto named = inputsByName.find(outputs[j].name);
    if (named != inputsByName.end()) outputsByName[named->first].push_back(j);
  }

  std::vector<DevicePortPair> pairs;
  for (const auto& [name, ofInput] : inputsByName) {
    auto named = outputsByName.find(name);
    if (named == outputsByName.end()) continue;
    const std::vector<uint32_t>& ofOutput = named->second;
    std::vector<UnitOutput> chosen;
    for (const uint32_t i : ofInput) chosen.push_back(OutputOfUnit(inputs[i], outputs, ofOutput));
    // A lone unit of the name takes a lone output of it whatever the keys say: a system may key
    // the two directions of one unit differently.
    if (ofInput.size() == 1 && ofOutput.size() == 1) chosen.front() = {ofOutput.front(), false};
    // Where the keys tell some inputs' outputs, an input whose key names none has no output
    // listed now (its unit's ports are still coming or going); it is left out rather than given
    // another unit's output.
    const bool keysTell = std::any_of(chosen.begin(), chosen.end(), [](const UnitOutput& unit) {
      return unit.output.has_value();
    });
    for (size_t k = 0; k < ofInput.size(); ++k) {
      const std::optional<uint32_t> output = chosen[k].output;
      if (keysTell && !output && !chosen[k].several) {
        if (leftOut != nullptr) leftOut->push_back(inputs[ofInput[k]].identity.fullName);
        continue;
      }
      // An input is paired for certain when its key names one output that no other input's key
      // names too. Otherwise it goes with the lowest output of its name, as a single unit's does,
      // and that pair is never opened on purpose.
      const bool settled =
          output && std::count_if(chosen.begin(), chosen.end(), [&](const UnitOutput& other) {
                      return other.output == output;
                    }) == 1;
      pairs.push_back(settled ? MakePair(inputs, outputs, ofInput[k], *output, true)
                              : MakePair(inputs, outputs, ofInput[k], ofOutput.front(), false));
    }
  }
  std::sort(pairs.begin(), pairs.end(),
            [](const DevicePortPair& a, const DevicePortPair& b) { return a.input < b.input; });
  return pairs;
}

std::vector<DevicePortPair> ListDevicePortPairs(std::vector<std::wstring>* leftOut) {
  CMidiPortManager& ports = MidiPortManager();
  std::vector<ListedMidiPort> inputs;
  std::vector<ListedMidiPort> outputs;
  ports.EnumerateInputPorts(inputs);
  ports.EnumerateOutputPorts(outputs);
  return PairDevicePorts(inputs, outputs, leftOut);
}

}  // namespace orsa
