#pragma once
// The Web MIDI backend's open ports. An input fills the queued headers from the whole messages
// the browser delivered (the shared whole-message input); an output hands each message to the
// browser at once, which never makes a send wait, and reports it done at the next delivery round.

#include <cstdint>
#include <deque>

#include "platform/midi/MidiDriver.h"
#include "platform/midi/common/WholeMessageInput.h"

namespace orsa::platform::midi {

// The page's handle of a port opened in the browser.
using BrowserPort = int;

struct WebMidiInPort final : MidiInPort {
  WebMidiInPort(BrowserPort port, MidiInProc callback, void* instance)
      : browserPort(port), messages(this, callback, instance) {}
  ~WebMidiInPort() override;
  WholeMessageInput& Messages() { return messages; }

  const BrowserPort browserPort;
  WholeMessageInput messages;
};

class WebMidiSender {
 public:
  WebMidiSender(MidiOutHandle port, BrowserPort browserPort, MidiOutProc callback, void* instance)
      : port_(port), browserPort_(browserPort), callback_(callback), instance_(instance) {}

  MidiResult Send(MidiHeader* header);
  MidiResult Unprepare(MidiHeader* header);
  // Drops the reports not yet given, marking their headers done.
  MidiResult Reset();
  void Shutdown();
  // Reports are given from the delivery round, never from within a send.
  bool OnSenderThread() const { return false; }
  // Reports every message handed over since the last round.
  void ReportSent();

 private:
  const MidiOutHandle port_;
  const BrowserPort browserPort_;
  const MidiOutProc callback_;
  void* const instance_;
  std::deque<MidiHeader*> sent_;
  bool shutDown_ = false;
};

struct WebMidiOutPort final : MidiOutPort {
  WebMidiOutPort(BrowserPort port, MidiOutProc callback, void* instance)
      : browserPort(port), sender(this, port, callback, instance) {}
  ~WebMidiOutPort() override;
  WebMidiSender& Sender() { return sender; }

  const BrowserPort browserPort;
  WebMidiSender sender;
};

}  // namespace orsa::platform::midi
