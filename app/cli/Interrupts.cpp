#include "app/cli/Interrupts.h"

namespace orsa::cli {

void Interrupts::Watch(IReport& report, ProgramExit& exit) {
  report_ = &report;
  exit_ = &exit;
  StartWatching();
}

void Interrupts::OnInterrupt() {
  if (updating_ && !warned_.exchange(true)) {
    report_->Note(
        "The update is running. Stopping now would leave the device in update mode; running the "
        "updater again completes it. Press Ctrl+C again to stop anyway.");
    return;
  }
  exit_->Immediate(kInterruptedStatus,
                   updating_ ? "Stopped by the user during the update. The device may be left in "
                               "update mode; running the updater again completes the update."
                             : "Interrupted.");
}

}  // namespace orsa::cli
