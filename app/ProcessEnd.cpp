#include "app/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/Event.h"
#include "platform/midi/MidiDriver.h"

namespace orsa {
namespace {

// Closing the clients may itself block inside a stalled MIDI system.
constexpr int kMidiCloseLimitMillis = 2000;

}  // namespace

bool CloseMidiClientsForExit() {
  auto closed = std::make_shared<platform::ManualResetEvent>();
  std::thread closer([driver = platform::midi::CurrentDriver(), closed] {
    driver->CloseForExit();
    closed->Set();
  });
  if (!closed->WaitFor(kMidiCloseLimitMillis)) {
    closer.detach();
    return false;
  }
  closer.join();
  return true;
}

void EndProcessNow(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

void EndProcessLeavingWorker(int status) {
  CloseMidiClientsForExit();
  EndProcessNow(status);
}

}  // namespace orsa
