#pragma once
// Which of several connected units the updater works on. Every port pair that the discovery rules
// accept is listed (not only the first); a run may be aimed at one of them by its position in that
// list or by its name; without a choice the first pair is taken, as always.
//
// Once a unit is open, every later search of the run (the reconnections after its restarts) looks
// for that unit alone: first by the MIDI system's full port names; if those are gone, by its listed
// name when exactly one pair carries it (a unit that came back under new numbers; a unit listed
// beside it when it was opened is never taken for it); and when several do, the search ends in
// error 1021 rather than guess. The connect loop forgets the unit before
// each of its searches (ForgetChosenDevice), so that another device may be connected there.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orsa {

// One unit's port pair as listed now.
struct DevicePortPair {
  uint32_t input = 0;   // position in the input listing
  uint32_t output = 0;  // position in the output listing
  std::wstring name;    // the listed name, the same for both ports
  // The MIDI system's own names for the two ports (on JACK "client:port", on ALSA with the
  // client:port address), which tell apart units whose listed names are equal.
  std::wstring inputFullName;
  std::wstring outputFullName;
  // False when another pair has the same listed name and the full names could not say which
  // output belongs with which input: such a pair is never opened on purpose.
  bool distinct = true;
};

// Every pair the discovery rules accept, in input order: each input holding the device marker,
// with an output of exactly its name (when several outputs have that name, the one the MIDI
// system shows to belong to the same unit). An input whose unit's output is not listed while other
// units of its name are told apart has no pair; `leftOut`, when given, receives its full name.
std::vector<DevicePortPair> ListDevicePortPairs(std::vector<std::wstring>* leftOut = nullptr);

struct DeviceChoice {
  enum class Kind { kFirst, kPosition, kName };
  Kind kind = Kind::kFirst;
  size_t position = 0;  // kPosition: 1-based, as --list-devices numbers them
  std::wstring name;    // kName: a listed name or either full name, exactly
};

// Aims the discovery at one unit (before the engine's first search); kFirst undoes it.
void ChooseDevice(const DeviceChoice& choice);
DeviceChoice CurrentDeviceChoice();

// Called with every pair about to be opened, before it is; false when the unit may not be used
// (another updater holds it): the search then ends in error 1020. Without a claim every unit may
// be used.
using DeviceClaim = std::function<bool(const DevicePortPair&)>;
void SetDeviceClaim(DeviceClaim claim);

// The unit this run opened first, once it has; what every later search looks for.
std::optional<DevicePortPair> ChosenDevice();
// Forgets the unit found (between two tests, or for a new run).
void ForgetChosenDevice();

}  // namespace orsa
