#include "platform/midi/rtmidi/ReleaseRtMidi.h"

#include <chrono>
#include <thread>

namespace orsa::platform::midi {
namespace {

// Far longer than one process cycle of any usual JACK period; closing a port is rare.
constexpr auto kCycleGrace = std::chrono::milliseconds(20);

template <typename Port>
void Release(std::unique_ptr<Port> port) {
  if (!port) return;
  try {
    // Also for virtual ports, which isPortOpen does not report.
    if (port->getCurrentApi() == RtMidi::UNIX_JACK) {
      port->closePort();
      std::this_thread::sleep_for(kCycleGrace);
    }
    port.reset();
  } catch (...) {
  }
}

}  // namespace

void ReleaseRtMidi(std::unique_ptr<RtMidiIn> in) {
  Release(std::move(in));
}

void ReleaseRtMidi(std::unique_ptr<RtMidiOut> out) {
  Release(std::move(out));
}

}  // namespace orsa::platform::midi
