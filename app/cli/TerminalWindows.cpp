#include <windows.h>

#include "app/cli/Terminal.h"

namespace orsa::cli {
namespace {

bool IsConsole(DWORD stdHandle) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(stdHandle), &mode) != 0;
}

// Set when the console took virtual-terminal processing; consoles before Windows 10 do not, and
// there the progress is printed line by line as for a file.
bool outputTakesRedraws = false;

}  // namespace

void PrepareConsole() {
  ::SetConsoleOutputCP(CP_UTF8);
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  outputTakesRedraws = ::GetConsoleMode(out, &mode) != 0 &&
                       ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool InputIsTerminal() {
  return IsConsole(STD_INPUT_HANDLE);
}

bool OutputIsTerminal() {
  return outputTakesRedraws;
}

}  // namespace orsa::cli
