#pragma once
// The minimal requester, on the JACK library itself: a sending client "<name>-out" and a
// receiving client "<name>-in", connected to the port pair of the given name, as the updater's
// JACK driver has them. The connections have the server run the sending client before the peer
// and the receiving one after it, so that a request and an answer given in the same cycle pass
// within that cycle. It sends one message and waits for the answer.

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <semaphore.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orsa::bench {

using Bytes = std::vector<uint8_t>;

class Requester {
 public:
  // Throws std::runtime_error when no server answers or the pair is not there.
  Requester(const std::string& clientName, const std::string& portName);
  // Closes the clients before anything their cycles use is freed.
  ~Requester();
  Requester(const Requester&) = delete;
  Requester& operator=(const Requester&) = delete;

  // Sends `request` and returns the first System Exclusive answer of `answerLength` bytes
  // received after it; nothing if none came within `timeout`. Messages of other lengths
  // (heartbeats) are skipped.
  std::optional<Bytes> Ask(const Bytes& request, size_t answerLength,
                           std::chrono::milliseconds timeout);

  // The server's cycle: its buffer size in frames, and its sample rate.
  jack_nframes_t CycleFrames() const { return jack_get_buffer_size(sending_); }
  jack_nframes_t SampleRate() const { return jack_get_sample_rate(sending_); }

 private:
  static int OnSendingCycle(jack_nframes_t frames, void* self);
  static int OnReceivingCycle(jack_nframes_t frames, void* self);
  // Joins a System Exclusive message that comes in pieces and hands on whole ones.
  void TakeIn(const jack_midi_data_t* bytes, size_t length);

  void Connect(const std::string& portName);
  void Close();
  // The next whole message the receiving cycle handed on, if any.
  std::optional<Bytes> Next();
  // Waits for the receiving cycle to hand on another message; false once `deadline` passed.
  bool Await(std::chrono::steady_clock::time_point deadline);

  jack_client_t* sending_ = nullptr;
  jack_client_t* receiving_ = nullptr;
  jack_port_t* requests_ = nullptr;  // on sending_
  jack_port_t* answers_ = nullptr;   // on receiving_

  // Each a 32-bit length and its bytes, with one writer and one reader: requests from Ask to the
  // sending cycle, whole messages from the receiving cycle to Ask.
  jack_ringbuffer_t* outbox_ = nullptr;
  jack_ringbuffer_t* inbox_ = nullptr;
  // Posted by the receiving cycle once per message put into inbox_; posting never waits.
  sem_t arrived_;
  Bytes partial_;  // receiving cycle only, never grown there
  bool inMessage_ = false;
};

}  // namespace orsa::bench
