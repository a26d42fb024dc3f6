#pragma once
// Runs fault points: each in a session of its own on a fresh device, checked against what the
// updater promises, followed by a clean session on the same device.

#include <string>

#include "tests/integration/sweep/Expectations.h"
#include "tests/integration/sweep/FaultPoint.h"

namespace orsa::testing::sweep {

// A clean session after a fault is run once for each state the faults leave behind: one from a
// state that another has already completed from goes the same way. `state` is the text of all it
// depends on (EndState, the engine's marks and model).
bool CleanSessionKnown(const std::string& state);
void CleanSessionCompleted(const std::string& state);
// Clean sessions not run because their state was known.
int SharedCleanSessions();

// The clean session of a scenario, recorded once per process.
const Recording& RecordingOf(int scenario);

// Empty when the session kept every promise; otherwise what it broke, the message trace around
// the fault and how to replay it. `verbose` gives the report of a kept promise too.
std::string CheckPoint(const FaultPoint& point, bool verbose = false);

}  // namespace orsa::testing::sweep
