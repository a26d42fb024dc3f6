#pragma once
// A look at one listed unit without updating it, for the device list: its model, the version of
// each component installed, and the version the updater would write. Only the heartbeat exchange
// of the connect sequence and version requests are sent, nothing that changes the device.
//
// Runs on the caller's thread and uses the process's port manager: never while the engine's
// worker talks to a device. The engine's state (connected model, unit found, image table) is left
// as it was, so a normal run may follow.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "midi/DeviceChoice.h"

namespace orsa {

struct ProbedComponent {
  int32_t kind = 0;                  // 0 Main, 1 DSP, 2 Sub
  std::optional<int32_t> installed;  // none when the device did not tell
  std::optional<int32_t> available;  // the built-in image's version; none without one
};

struct DeviceProbe {
  // The unit gave its heartbeat; `model` and the components are known.
  bool answered = false;
  int32_t model = -1;                       // the model character ('1', '2'), -1 when unknown
  std::vector<ProbedComponent> components;  // highest kind first
  // When something was not read: the error it ended in (0 when none applies) and what was tried.
  int32_t error = 0;
  std::wstring problem;
};

// Opens `pair` (found again by its full names; the claim, when set, is asked first), reads it and
// closes it again.
DeviceProbe ProbeDevice(const DevicePortPair& pair);

}  // namespace orsa
