// Any listing of ports, as a MIDI system may give it: pairing the device's inputs with outputs
// never reads past the listing, pairs only ports of one name that holds the device marker, lists
// each input once and in order or says it left it out, and never gives one output to two pairs it
// calls distinct.

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "midi/DeviceDiscovery.h"
#include "midi/DeviceSelection.h"

namespace {

using orsa::DevicePortPair;
using orsa::ListedMidiPort;

// Few names and unit keys, so that they meet often.
const wchar_t* const kNames[] = {
    L"ORSA70M/ORSA70MX",   L"ORSA70M/ORSA70M", L"unit ORSA70M/ORSA70MX",   L"Bench",
    L"ORSA70M/ORSA70MX-1", L"ORSA70M",         L"ORSA70M/ORSA70MX MIDI 1", L""};
const wchar_t* const kUnits[] = {L"", L"unitA", L"unitB", L"unitA-01"};

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each byte one port: its direction, name, unit key and whether its full name says its unit.
  std::vector<ListedMidiPort> inputs, outputs;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    ListedMidiPort port;
    port.name = kNames[(b >> 1) & 7];
    port.identity.unit = kUnits[(b >> 4) & 3];
    port.identity.fullName = (b & 0x40) ? port.identity.unit + L":" + port.name : port.name;
    ((b & 1) ? outputs : inputs).push_back(port);
  }

  std::vector<std::wstring> leftOut;
  const std::vector<DevicePortPair> pairs = orsa::PairDevicePorts(inputs, outputs, &leftOut);
  std::set<uint32_t> pairedInputs;
  std::set<uint32_t> distinctOutputs;
  for (size_t k = 0; k < pairs.size(); ++k) {
    const DevicePortPair& pair = pairs[k];
    Check(pair.input < inputs.size() && pair.output < outputs.size());
    Check(k == 0 || pairs[k - 1].input < pair.input);
    Check(pairedInputs.insert(pair.input).second);
    const ListedMidiPort& in = inputs[pair.input];
    const ListedMidiPort& out = outputs[pair.output];
    Check(pair.name == in.name && out.name == in.name);
    Check(in.name.find(orsa::kDeviceMarker) != std::wstring::npos);
    Check(pair.inputFullName == in.identity.fullName);
    Check(pair.outputFullName == out.identity.fullName);
    if (pair.distinct) Check(distinctOutputs.insert(pair.output).second);
  }
  // Every input with the marker and an output of its name is paired or said to be left out;
  // no other is either.
  size_t candidates = 0;
  std::multiset<std::wstring> unpaired;
  for (uint32_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].name.find(orsa::kDeviceMarker) == std::wstring::npos) continue;
    bool named = false;
    for (const ListedMidiPort& out : outputs) named = named || out.name == inputs[i].name;
    if (!named) Check(pairedInputs.count(i) == 0);
    if (!named) continue;
    ++candidates;
    if (pairedInputs.count(i) == 0) unpaired.insert(inputs[i].identity.fullName);
  }
  Check(pairs.size() + leftOut.size() == candidates);
  Check(std::multiset<std::wstring>(leftOut.begin(), leftOut.end()) == unpaired);
  return 0;
}
