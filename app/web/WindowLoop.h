#pragma once
// Runs the updater window in the page: its messages, button presses and timer ticks delivered on
// the main fiber, waiting (and so yielding to the browser and the workers) whenever none is due.

namespace orsa::web {

// Runs one window until it ends.
void RunWindow();

}  // namespace orsa::web
