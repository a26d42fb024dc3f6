#include "platform/midi/rtmidi/ReleaseOutput.h"

#include <chrono>
#include <thread>

namespace orsa::platform::midi {
namespace {

// Far longer than one process cycle of any usual JACK period; closing an output is rare.
constexpr auto kCycleGrace = std::chrono::milliseconds(20);

}  // namespace

void ReleaseRtMidiOut(std::unique_ptr<RtMidiOut> out) {
  if (!out) return;
  try {
    // Also for virtual ports, which isPortOpen does not report.
    if (out->getCurrentApi() == RtMidi::UNIX_JACK) {
      out->closePort();
      std::this_thread::sleep_for(kCycleGrace);
    }
    out.reset();
  } catch (...) {
  }
}

}  // namespace orsa::platform::midi
