#pragma once
// One open RtMidi input. RtMidi hands over whole messages on its own input thread (ALSA's reader
// thread), which the shared whole-message input lends out through the queued headers.

#include <RtMidi.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MidiDriver.h"
#include "platform/midi/common/WholeMessageInput.h"
#include "platform/midi/rtmidi/AlsaSequencer.h"
#include "platform/midi/rtmidi/SysExRejoiner.h"

namespace orsa::platform::midi {

struct RtMidiInPort final : MidiInPort {
 public:
  // Creates the RtMidi input (not yet opened) once this port's own state exists: RtMidi may start
  // its input thread right away.
  RtMidiInPort(RtMidi::Api api, const std::string& clientName, MidiInProc callback, void* instance);
  ~RtMidiInPort() override;
  RtMidiInPort(const RtMidiInPort&) = delete;
  RtMidiInPort& operator=(const RtMidiInPort&) = delete;

  // The RtMidi input, for opening it once the callback is in place.
  RtMidiIn& Input() { return *in_; }
  WholeMessageInput& Messages() { return messages_; }

  // Where the sequencer has our port: ours until it closes, so never listed to the caller.
  AlsaAddress address{};

 private:
  static void OnRtMidiMessage(double delta, std::vector<unsigned char>* message, void* self);

  WholeMessageInput messages_;
  SysExRejoiner rejoiner_;  // RtMidi's input thread only
  std::unique_ptr<RtMidiIn> in_;
};

}  // namespace orsa::platform::midi
