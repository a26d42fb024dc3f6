#pragma once
// Time limits of tests over a JACK server that follow the server's cycle: an update sends one
// block and waits for its answer per cycle, so at the cycles that users run (1024 frames at
// 48 kHz, 21 ms) a model '2' update takes minutes longer than at the suite's 0.67 ms.

#include <chrono>

namespace orsa::testing {

// The period of the test's server, from the settings it was started with (ORSA_JACK_RATE and
// ORSA_JACK_PERIOD, as scripts/jack-server.sh reads them).
std::chrono::duration<double> JackServerCycle();

// `base`, plus two cycles for each block of a model '2' update, times the build's time factor
// (several under a sanitizer).
std::chrono::seconds UpdateLimitOnJack(std::chrono::seconds base);

}  // namespace orsa::testing
