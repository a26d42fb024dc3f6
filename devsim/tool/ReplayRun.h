#pragma once
// orsa-devsim --replay: the device's side of a recording on real MIDI ports.

#include <signal.h>

#include "devsim/tool/Options.h"

namespace orsa::devsim {

// Exit statuses of a replay.
inline constexpr int kReplayComplete = 0;
inline constexpr int kReplayDiverged = 1;
inline constexpr int kReplayRefused = 2;  // the recording cannot be replayed

// Plays options.replay until it ends or one of `stopSignals` (blocked in every thread) comes;
// returns the exit status.
int RunReplay(const ToolOptions& options, const sigset_t& stopSignals);

}  // namespace orsa::devsim
