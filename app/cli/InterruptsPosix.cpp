#include <signal.h>

#include <thread>

#include "app/cli/Interrupts.h"

namespace orsa::cli {
namespace {

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void Interrupts::BlockInThisAndLaterThreads() {
  const sigset_t set = InterruptSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void Interrupts::StartWatching() {
  std::thread([] {
    const sigset_t set = InterruptSet();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0) OnStopRequest(signal);
    }
  }).detach();
}

}  // namespace orsa::cli
