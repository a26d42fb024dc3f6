#pragma once
// The sending half of a port whose system may make a send wait (for room in its buffers): sends
// are queued to a thread of the port, which hands them to the system in order and reports each
// with kMomDone once it has gone out. A system that sends later than the hand-over (a JACK port
// writes in the server's next cycles) says when a message has left; until then its header stays
// in flight, so that whoever waits for done before closing the port waits for the right event.

#include <chrono>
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
  // Returns the message's ticket for `Left`, or 0 when it has left already.
  using Transmit = std::function<uint64_t(const uint8_t* bytes, size_t length)>;
  // Whether the message with this ticket, and every one before it, has left. Called on the sender
  // thread, again and again while messages are in flight.
  using Left = std::function<bool(uint64_t ticket)>;
  // How long a message may stay in flight before it counts as lost: the system has stopped
  // (a stalled server), and the receiving side's time-outs notice the loss.
  static constexpr auto kLeaveLimit = std::chrono::seconds(2);

  // `port` is the handle the callbacks report; it owns this object. Without `left`, every message
  // has left when `transmit` returns.
  QueuedSender(MidiOutHandle port, MidiOutProc callback, void* instance, Transmit transmit,
               Left left = {});
  // Ends the sender thread; must not run on it (see OnSenderThread).
  ~QueuedSender();
  QueuedSender(const QueuedSender&) = delete;
  QueuedSender& operator=(const QueuedSender&) = delete;

  MidiResult Send(MidiHeader* header);
  MidiResult Unprepare(MidiHeader* header);
  // Drops what is queued or in flight (marked done, without callbacks) after any hand-over in
  // progress has ended; what was handed over may still go out.
  MidiResult Reset();
  // Reset, then no more sends are accepted.
  void Shutdown();
  bool OnSenderThread() const { return std::this_thread::get_id() == sender_.get_id(); }

 private:
  struct InFlight {
    MidiHeader* header;
    uint64_t ticket;
    std::chrono::steady_clock::time_point since;
  };

  void SenderLoop();
  // Reports the headers in flight that have left (or stayed too long); called and returns with
  // `lock` held.
  void CompleteLeft(std::unique_lock<std::mutex>& lock);
  void Complete(std::unique_lock<std::mutex>& lock, MidiHeader* header);

  const MidiOutHandle port_;
  const MidiOutProc callback_;
  void* const instance_;
  const Transmit transmit_;
  const Left left_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<MidiHeader*> queue_;
  std::deque<InFlight> inFlight_;
  bool sending_ = false;
  bool stopping_ = false;
  std::thread sender_;
};

}  // namespace orsa::platform::midi
