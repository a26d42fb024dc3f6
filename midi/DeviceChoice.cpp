#include "midi/DeviceChoice.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "midi/DeviceSelection.h"
#include "midi/ErrorCodes.h"
#include "platform/GenericException.h"
#include "platform/midi/MidiDriver.h"

namespace orsa {
namespace {

// The choice and the claim are set by a front end before a run; the searches read them on the
// engine's worker.
struct ChoiceState {
  std::mutex mutex;
  DeviceChoice choice;
  DeviceClaim claim;
  std::optional<DevicePortPair> found;
  // Full names of the other units of the found one's name, listed when it was last opened.
  std::vector<std::wstring> othersFullNames;
  // The found unit's names mean something only to the driver they were listed by: a unit found
  // through an earlier driver (one test's bus, say) is not looked for through another.
  std::weak_ptr<platform::midi::IMidiDriver> foundBy;
};

ChoiceState& State() {
  static ChoiceState* const state = new ChoiceState();
  return *state;
}

bool SameFullNames(const DevicePortPair& a, const DevicePortPair& b) {
  return a.inputFullName == b.inputFullName && a.outputFullName == b.outputFullName;
}

// The listed unit whose names say it is `found`: the same full names; failing that, the one pair
// of its listed name that is not one of the others (a unit back under new numbers).
std::optional<DevicePortPair> FindAgain(const DevicePortPair& found,
                                        const std::vector<std::wstring>& others,
                                        const std::vector<DevicePortPair>& listed) {
  for (const DevicePortPair& pair : listed) {
    if (SameFullNames(pair, found)) return pair;
  }
  auto isOther = [&](const std::wstring& fullName) {
    return std::find(others.begin(), others.end(), fullName) != others.end();
  };
  std::optional<DevicePortPair> renumbered;
  for (const DevicePortPair& pair : listed) {
    if (pair.name != found.name || isOther(pair.inputFullName) || isOther(pair.outputFullName)) {
      continue;
    }
    if (renumbered) Raise(error::kDeviceAmbiguous);
    renumbered = pair;
  }
  if (renumbered && !renumbered->distinct) Raise(error::kDeviceAmbiguous);
  return renumbered;
}

std::optional<DevicePortPair> FindChosen(const DeviceChoice& choice,
                                         const std::vector<DevicePortPair>& listed) {
  std::optional<DevicePortPair> chosen;
  switch (choice.kind) {
    case DeviceChoice::Kind::kFirst:
      // As a single unit has always been found, told apart or not.
      if (!listed.empty()) return listed.front();
      return std::nullopt;
    case DeviceChoice::Kind::kPosition:
      if (choice.position == 0 || choice.position > listed.size()) return std::nullopt;
      chosen = listed[choice.position - 1];
      break;
    case DeviceChoice::Kind::kName:
      for (const DevicePortPair& pair : listed) {
        if (pair.name != choice.name && pair.inputFullName != choice.name &&
            pair.outputFullName != choice.name) {
          continue;
        }
        if (chosen) Raise(error::kDeviceAmbiguous);
        chosen = pair;
      }
      break;
  }
  if (chosen && !chosen->distinct) Raise(error::kDeviceAmbiguous);
  return chosen;
}

}  // namespace

void ChooseDevice(const DeviceChoice& choice) {
  std::lock_guard lock(State().mutex);
  State().choice = choice;
}

DeviceChoice CurrentDeviceChoice() {
  std::lock_guard lock(State().mutex);
  return State().choice;
}

void SetDeviceClaim(DeviceClaim claim) {
  std::lock_guard lock(State().mutex);
  State().claim = std::move(claim);
}

std::optional<DevicePortPair> ChosenDevice() {
  std::lock_guard lock(State().mutex);
  return State().found;
}

void ForgetChosenDevice() {
  std::lock_guard lock(State().mutex);
  State().found.reset();
  State().othersFullNames.clear();
  State().foundBy.reset();
}

std::optional<DevicePortPair> SelectDevicePortPair(const std::vector<DevicePortPair>& listed) {
  std::unique_lock lock(State().mutex);
  ChoiceState& state = State();
  if (state.found && state.foundBy.lock() != platform::midi::CurrentDriver()) {
    state.found.reset();
    state.othersFullNames.clear();
  }
  if (state.found) return FindAgain(*state.found, state.othersFullNames, listed);
  const DeviceChoice choice = state.choice;
  lock.unlock();
  return FindChosen(choice, listed);
}

void ClaimDevicePortPair(const DevicePortPair& pair) {
  DeviceClaim claim;
  {
    std::lock_guard lock(State().mutex);
    claim = State().claim;
  }
  // Called without the lock: a claim may take its time (a lock file) or ask about the choice.
  if (claim && !claim(pair)) Raise(error::kDeviceInUse);
}

void RememberOpenedPair(const DevicePortPair& pair, const std::vector<DevicePortPair>& listed,
                        const std::vector<std::wstring>& leftOut) {
  // Inputs left out for want of their output are other units' ports, whatever their name.
  std::vector<std::wstring> others = leftOut;
  for (const DevicePortPair& other : listed) {
    if (other.name != pair.name) continue;
    // Pairs that could not be told apart share their output with this one.
    if (other.inputFullName != pair.inputFullName) others.push_back(other.inputFullName);
    if (other.outputFullName != pair.outputFullName) others.push_back(other.outputFullName);
  }
  std::lock_guard lock(State().mutex);
  State().found = pair;
  State().othersFullNames = std::move(others);
  State().foundBy = platform::midi::CurrentDriver();
}

}  // namespace orsa
