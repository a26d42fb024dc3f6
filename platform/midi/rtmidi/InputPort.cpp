#include "platform/midi/rtmidi/InputPort.h"

#include "platform/midi/rtmidi/ReleaseRtMidi.h"
#include "platform/midi/rtmidi/RtMidiErrors.h"

namespace orsa::platform::midi {

RtMidiInPort::RtMidiInPort(RtMidi::Api api, const std::string& clientName, MidiInProc callback,
                           void* instance)
    : messages_(this, callback, instance) {
  in_ = std::make_unique<RtMidiIn>(api, clientName);
  in_->setErrorCallback(&IgnoreRtMidiError);
  // Sysex, timing clock and active sensing all pass: the port manager filters what it ignores.
  in_->ignoreTypes(false, false, false);
  in_->setCallback(&RtMidiInPort::OnRtMidiMessage, this);
}

RtMidiInPort::~RtMidiInPort() {
  messages_.Shutdown();
  // Closing the RtMidi input ends its thread; a callback arriving until then finds the port halted.
  ReleaseRtMidi(std::move(in_));
}

void RtMidiInPort::OnRtMidiMessage(double, std::vector<unsigned char>* message, void* self) {
  if (message == nullptr || message->empty()) return;
  try {
    auto* port = static_cast<RtMidiInPort*>(self);
    port->rejoiner_.Take(
        message->data(), message->size(),
        [port](const uint8_t* bytes, size_t n) { port->messages_.Deliver(bytes, n); },
        [port] { port->messages_.DeliverBroken(); });
  } catch (...) {
    // Nothing may unwind into RtMidi's thread; the message is lost like any undelivered one.
  }
}

}  // namespace orsa::platform::midi
