#pragma once
// What the terminal front end needs to know of its console.

namespace orsa::cli {

// Prepares the console for UTF-8 text and in-place redraws where the platform needs it; call
// before anything is written.
void PrepareConsole();

bool InputIsTerminal();
// Whether standard output is a terminal that takes the redraw sequences (carriage return, erase
// to end of line).
bool OutputIsTerminal();

}  // namespace orsa::cli
