#pragma once
// The receiving half of a port whose system hands over whole messages (RtMidi, JACK): System
// Exclusive is cut into the receive headers queued at that moment, everything else is reported as
// a packed short message. Delivery runs on one thread (the system's own, or a port's); the caller's
// thread queues headers, starts, stops, resets and shuts down.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

class WholeMessageInput {
 public:
  // `port` is the handle the callbacks report; it owns this object.
  WholeMessageInput(MidiInHandle port, MidiInProc callback, void* instance);
  WholeMessageInput(const WholeMessageInput&) = delete;
  WholeMessageInput& operator=(const WholeMessageInput&) = delete;

  MidiResult AddBuffer(MidiHeader* header);
  MidiResult Unprepare(MidiHeader* header);
  MidiResult Start();
  MidiResult Stop();
  MidiResult Reset();
  // Stops delivery for good and returns every queued header.
  void Shutdown();
  // Whether the calling thread is inside this input's callback.
  bool OnCallbackThread();

  // One message as the system delivered it; on the system's thread. Nothing happens unless
  // started.
  void Deliver(const uint8_t* bytes, size_t length);
  // A System Exclusive message that was dropped (too long to take): a queued header comes back
  // empty with kMimLongError, as a broken-off message does. On the system's thread.
  void DeliverBroken();

 private:
  // Runs `deliver` as one delivery, unless stopped.
  template <typename Delivery>
  void AsDelivery(const Delivery& deliver);
  void DeliverSystemExclusive(const uint8_t* bytes, size_t length, uintptr_t timestamp);
  // Ends delivery and waits for a callback in progress on another thread; lock held.
  void HaltLocked(std::unique_lock<std::mutex>& lock);
  void ReturnHeaders(std::deque<MidiHeader*> headers);
  uintptr_t Timestamp() const;

  const MidiInHandle port_;
  const MidiInProc callback_;
  void* const instance_;

  std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<MidiHeader*> queue_;
  bool started_ = false;
  bool shutDown_ = false;
  bool delivering_ = false;
  std::thread::id deliveringThread_;
  std::chrono::steady_clock::time_point startTime_;
};

}  // namespace orsa::platform::midi
