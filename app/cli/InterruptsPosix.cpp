#include <signal.h>

#include <cstdlib>
#include <thread>

#include "app/cli/Interrupts.h"

namespace orsa::cli {
namespace {

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void Interrupts::BlockInThisAndLaterThreads() {
  const sigset_t set = InterruptSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void Interrupts::Watch(IReport& report) {
  std::thread([&report] {
    const sigset_t set = InterruptSet();
    bool warned = false;
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (updating_ && !warned) {
        warned = true;
        report.Note(
            "The update is running. Stopping now would leave the device in update mode; running "
            "the updater again completes it. Press Ctrl+C again to stop anyway.");
        continue;
      }
      report.Note("Interrupted.");
      report.Exit(kInterruptedStatus);
      std::_Exit(kInterruptedStatus);
    }
  }).detach();
}

}  // namespace orsa::cli
