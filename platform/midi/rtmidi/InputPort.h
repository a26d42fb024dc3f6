#pragma once
// One open RtMidi input. RtMidi hands over whole messages on its own input thread (JACK's process
// thread, ALSA's reader thread); System Exclusive is cut into the receive headers queued at that
// moment, everything else arrives as a packed short message.

#include <RtMidi.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/MidiDriver.h"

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

  MidiResult AddBuffer(MidiHeader* header);
  MidiResult Unprepare(MidiHeader* header);
  MidiResult Start();
  MidiResult Stop();
  MidiResult Reset();
  // Stops delivery for good and returns every queued header; the RtMidi input is released by the
  // destructor.
  void Shutdown();
  // Whether the calling thread is inside this port's callback (then it must not be destroyed here).
  bool OnCallbackThread();

 private:
  static void OnRtMidiMessage(double delta, std::vector<unsigned char>* message, void* self);
  void Deliver(const std::vector<unsigned char>& message);
  void DeliverSystemExclusive(const std::vector<unsigned char>& message, uintptr_t timestamp);
  // Ends delivery and waits for a callback in progress on another thread; lock held.
  void HaltLocked(std::unique_lock<std::mutex>& lock);
  void ReturnHeaders(std::deque<MidiHeader*> headers);
  uintptr_t Timestamp() const;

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
  std::unique_ptr<RtMidiIn> in_;
};

}  // namespace orsa::platform::midi
