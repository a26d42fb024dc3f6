#pragma once
// The steps of an update run as the window's status line shows them (the value of a Phase
// notification). Rebooting is posted before each component is switched into update mode,
// Restarting and RestartConfirming around the final restart.

#include <cstdint>

namespace orsa {

enum UpdatePhase : int32_t {
  kPhaseRebooting = 0,
  kPhaseErasing = 1,
  kPhaseWriting = 2,
  kPhaseConfirming = 3,
  kPhaseRestarting = 4,
  kPhaseRestartConfirming = 5,
};

}  // namespace orsa
