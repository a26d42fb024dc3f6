#pragma once
// The sending half of a port whose system may make a send wait (for room in its buffers): sends
// are queued to a thread of the port, which hands them to the system in order and reports each
// with kMomDone.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

class QueuedSender {
 public:
  // Hands one complete message to the system; may wait, may throw (the message is then lost).
  using Transmit = std::function<void(const uint8_t* bytes, size_t length)>;

  // `port` is the handle the callbacks report; it owns this object.
  QueuedSender(MidiOutHandle port, MidiOutProc callback, void* instance, Transmit transmit);
  // Ends the sender thread; must not run on it (see OnSenderThread).
  ~QueuedSender();
  QueuedSender(const QueuedSender&) = delete;
  QueuedSender& operator=(const QueuedSender&) = delete;

  MidiResult Send(MidiHeader* header);
  MidiResult Unprepare(MidiHeader* header);
  // Drops what is queued (marked done, without callbacks) after any send in progress has ended.
  MidiResult Reset();
  // Reset, then no more sends are accepted.
  void Shutdown();
  bool OnSenderThread() const { return std::this_thread::get_id() == sender_.get_id(); }

 private:
  void SenderLoop();

  const MidiOutHandle port_;
  const MidiOutProc callback_;
  void* const instance_;
  const Transmit transmit_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<MidiHeader*> queue_;
  bool sending_ = false;
  bool stopping_ = false;
  std::thread sender_;
};

}  // namespace orsa::platform::midi
