#pragma once
// One open RtMidi output. RtMidi's send may wait for room in its buffers, so sends go through the
// shared sender thread.

#include <RtMidi.h>

#include <memory>

#include "platform/midi/MidiDriver.h"
#include "platform/midi/common/QueuedSender.h"
#include "platform/midi/rtmidi/AlsaSequencer.h"

namespace orsa::platform::midi {

struct RtMidiOutPort final : MidiOutPort {
 public:
  RtMidiOutPort(std::unique_ptr<RtMidiOut> out, MidiOutProc callback, void* instance);
  // Ends the sender thread; must not run on it (see QueuedSender::OnSenderThread).
  ~RtMidiOutPort() override;
  RtMidiOutPort(const RtMidiOutPort&) = delete;
  RtMidiOutPort& operator=(const RtMidiOutPort&) = delete;

  QueuedSender& Sender() { return *sender_; }

  // Where the sequencer has our port: ours until it closes, so never listed to the caller.
  AlsaAddress address{};

 private:
  std::unique_ptr<RtMidiOut> out_;
  std::unique_ptr<QueuedSender> sender_;
};

}  // namespace orsa::platform::midi
