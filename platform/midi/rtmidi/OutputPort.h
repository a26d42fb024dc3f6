#pragma once
// One open RtMidi output. RtMidi's send may wait for room in its buffers, so sends are queued to a
// thread of the port, which sends them in order and reports each with kMomDone.

#include <RtMidi.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

struct RtMidiOutPort final : MidiOutPort {
 public:
  RtMidiOutPort(std::unique_ptr<RtMidiOut> out, MidiOutProc callback, void* instance);
  // Ends the sender thread; must not run on it (see OnSenderThread).
  ~RtMidiOutPort() override;
  RtMidiOutPort(const RtMidiOutPort&) = delete;
  RtMidiOutPort& operator=(const RtMidiOutPort&) = delete;

  MidiResult Send(MidiHeader* header);
  MidiResult Unprepare(MidiHeader* header);
  // Drops what is queued (marked done, without callbacks) after any send in progress has ended.
  MidiResult Reset();
  // Reset, then no more sends are accepted.
  void Shutdown();
  bool OnSenderThread() const { return std::this_thread::get_id() == sender_.get_id(); }

 private:
  void SenderLoop();

  std::unique_ptr<RtMidiOut> out_;
  const MidiOutProc callback_;
  void* const instance_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<MidiHeader*> queue_;
  bool sending_ = false;
  bool stopping_ = false;
  std::thread sender_;
};

}  // namespace orsa::platform::midi
