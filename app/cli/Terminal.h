#pragma once
// What the terminal front end needs to know of its console.

#include <cstddef>
#include <string_view>

namespace orsa::cli {

// Prepares the console for UTF-8 text where the platform needs it; call before anything is
// written.
void PrepareConsole();

bool InputIsTerminal();
// Whether an argument is the platform's own request for help ("/?" on Windows).
bool IsSystemHelpRequest(std::string_view argument);
// Whether standard output is a terminal, where a carriage return redraws a line in place.
bool OutputIsTerminal();
// The columns of the console standard output is shown in; 0 when it is not a console.
size_t OutputColumns();

}  // namespace orsa::cli
