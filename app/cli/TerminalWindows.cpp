#include <windows.h>

#include "app/cli/Terminal.h"

namespace orsa::cli {
namespace {

bool IsConsole(DWORD stdHandle) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(stdHandle), &mode) != 0;
}

}  // namespace

void PrepareConsole() {
  ::SetConsoleOutputCP(CP_UTF8);
}

bool IsSystemHelpRequest(std::string_view argument) {
  return argument == "/?";
}

bool InputIsTerminal() {
  return IsConsole(STD_INPUT_HANDLE);
}

// Every console takes a carriage return, which is all the progress line's redraw needs.
bool OutputIsTerminal() {
  return IsConsole(STD_OUTPUT_HANDLE);
}

size_t OutputColumns() {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &screen) == 0) return 0;
  return static_cast<size_t>(screen.srWindow.Right - screen.srWindow.Left + 1);
}

}  // namespace orsa::cli
