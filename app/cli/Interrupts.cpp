#include "app/cli/Interrupts.h"

#include <csignal>
#include <string>

namespace orsa::cli {

void Interrupts::Watch(IReport& report, ProgramExit& exit) {
  report_ = &report;
  exit_ = &exit;
  StartWatching();
}

void Interrupts::OnInterrupt() {
  OnStopRequest(SIGINT);
}

void Interrupts::OnStopRequest(int signal) {
  const bool ctrlC = signal == SIGINT;
  if (updating_ && !warned_.exchange(true)) {
    report_->Note(std::string("The update is running. Stopping now would leave the device in "
                              "update mode; running the updater again completes it. ") +
                  (ctrlC ? "Press Ctrl+C again to stop anyway." : "Ask again to stop anyway."));
    return;
  }
  exit_->Immediate(kSignalStatusBase + signal,
                   updating_ ? std::string(ctrlC ? "Stopped by the user" : "Stopped by a signal") +
                                   " during the update. The device may be left in update mode; "
                                   "running the updater again completes the update."
                   : ctrlC ? "Interrupted."
                           : "Stopped by a signal.");
}

}  // namespace orsa::cli
