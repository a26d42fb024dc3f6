#include <windows.h>

#include <cstdlib>

#include "app/cli/Interrupts.h"

namespace orsa::cli {
namespace {

IReport* watchedReport = nullptr;
std::atomic<bool> warned{false};

// The console runs this on a thread of its own for Ctrl+C and Ctrl+Break; closing the console
// or logging off ends the program whatever the handler does, so those are left to the system.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (Interrupts::Updating() && !warned.exchange(true)) {
    watchedReport->Note(
        "The update is running. Stopping now would leave the device in update mode; running "
        "the updater again completes it. Press Ctrl+C again to stop anyway.");
    return TRUE;
  }
  watchedReport->Note("Interrupted.");
  watchedReport->Exit(kInterruptedStatus);
  std::_Exit(kInterruptedStatus);
}

}  // namespace

// Console control events arrive on a thread the system starts, so no thread needs to block them.
void Interrupts::BlockInThisAndLaterThreads() {}

void Interrupts::Watch(IReport& report) {
  watchedReport = &report;
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace orsa::cli
