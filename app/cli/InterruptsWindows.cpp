#include <windows.h>

#include "app/cli/Interrupts.h"

namespace orsa::cli {
namespace {

// The console runs this on a thread of its own for Ctrl+C and Ctrl+Break; closing the console
// or logging off ends the program whatever the handler does, so those are left to the system.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  Interrupts::OnInterrupt();
  return TRUE;
}

}  // namespace

// Console control events arrive on a thread the system starts, so no thread needs to block them.
void Interrupts::BlockInThisAndLaterThreads() {}

void Interrupts::StartWatching() {
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace orsa::cli
