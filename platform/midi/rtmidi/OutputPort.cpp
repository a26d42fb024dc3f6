#include "platform/midi/rtmidi/OutputPort.h"

#include "platform/midi/rtmidi/ReleaseRtMidi.h"

namespace orsa::platform::midi {

RtMidiOutPort::RtMidiOutPort(std::unique_ptr<RtMidiOut> out, MidiOutProc callback, void* instance)
    : out_(std::move(out)) {
  sender_ = std::make_unique<QueuedSender>(this, callback, instance,
                                           [this](const uint8_t* bytes, size_t length) -> uint64_t {
                                             // The sequencer has the message once the call returns.
                                             out_->sendMessage(bytes, length);
                                             return 0;
                                           });
}

RtMidiOutPort::~RtMidiOutPort() {
  sender_.reset();
  ReleaseRtMidi(std::move(out_));
}

}  // namespace orsa::platform::midi
