#pragma once
// The command line of a program without a console: its arguments in UTF-8, and where its texts go.

#include <string>
#include <vector>

namespace orsa::win32 {

// The program's arguments, the program's name first, from the process's wide command line.
std::vector<std::string> CommandLineArguments();

// Whether the process was given a standard output or error, as from a script or a redirection;
// started from the desktop or from a prompt that does not wait for it, it was not.
bool HasStandardHandles();

// Shows what the command line produced (help or an error): with standard handles `output` goes
// to the one and `errors` to the other; without, they are shown in a message box titled
// `caption`.
void ShowCommandLineTexts(const std::string& output, const std::string& errors,
                          const std::wstring& caption);

}  // namespace orsa::win32
