#include "platform/midi/webmidi/WebMidiPorts.h"

#include "platform/midi/webmidi/WebMidiCalls.h"

namespace orsa::platform::midi {

WebMidiInPort::~WebMidiInPort() {
  messages.Shutdown();
  orsa_webmidi_close(browserPort);
}

WebMidiOutPort::~WebMidiOutPort() {
  sender.Shutdown();
  orsa_webmidi_close(browserPort);
}

MidiResult WebMidiSender::Send(MidiHeader* header) {
  if (header == nullptr || header->data == nullptr || header->bufferLength == 0) {
    return kInvalidParameter;
  }
  if ((header->flags & kHeaderPrepared) == 0) return kUnprepared;
  if ((header->flags & kHeaderInQueue) != 0) return kStillPlaying;
  if (shutDown_) return kInvalidHandle;
  header->flags = (header->flags & ~kHeaderDone) | kHeaderInQueue;
  // A port that has vanished meanwhile loses the message, as a system's send to a gone port
  // does; the device's silence is then noticed by the waits for its answer.
  orsa_webmidi_send(browserPort_, header->data, header->bufferLength);
  sent_.push_back(header);
  return kNoError;
}

MidiResult WebMidiSender::Unprepare(MidiHeader* header) {
  if (header == nullptr) return kInvalidParameter;
  if ((header->flags & kHeaderInQueue) != 0) return kStillPlaying;
  header->flags &= ~kHeaderPrepared;
  return kNoError;
}

MidiResult WebMidiSender::Reset() {
  for (MidiHeader* header : sent_) header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
  sent_.clear();
  return kNoError;
}

void WebMidiSender::Shutdown() {
  Reset();
  shutDown_ = true;
}

void WebMidiSender::ReportSent() {
  while (!sent_.empty()) {
    MidiHeader* header = sent_.front();
    sent_.pop_front();
    header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
    callback_(port_, kMomDone, instance_, reinterpret_cast<uintptr_t>(header), 0);
  }
}

}  // namespace orsa::platform::midi
