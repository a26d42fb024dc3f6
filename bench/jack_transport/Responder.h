#pragma once
// The minimal responder, on the JACK library itself: a port pair of one name that answers every
// System Exclusive message with one fixed answer in the cycle that brought it. With the minimal
// requester it gives the transport's own round trip, one cycle.
//
// The pair lives on two clients, as orsa-devsim's does: the first, named as asked, carries the
// port the requester reads; the second (JACK names it "<client>-01") the port the requester
// writes. A connection between two audio ports of the clients has the server run the receiving
// one first, so that the sending one writes the answer out in the same cycle.

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace orsa::bench {

class Responder {
 public:
  // Throws std::runtime_error when no server answers or the ports cannot be set up.
  Responder(const std::string& clientName, const std::string& portName,
            std::vector<uint8_t> answer);
  // Closes the clients before anything their cycles use is freed.
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

 private:
  static int OnReceivingCycle(jack_nframes_t frames, void* self);
  static int OnSendingCycle(jack_nframes_t frames, void* self);
  void Close();

  const std::vector<uint8_t> answer_;
  jack_client_t* sending_ = nullptr;
  jack_client_t* receiving_ = nullptr;
  jack_port_t* read_ = nullptr;     // the port the requester reads, on sending_
  jack_port_t* written_ = nullptr;  // the port the requester writes, on receiving_

  bool inMessage_ = false;  // receiving cycle only: within a System Exclusive message
  // Messages ended, counted by the receiving cycle; the sending cycle answers up to it.
  std::atomic<uint64_t> received_{0};
  uint64_t answered_ = 0;  // sending cycle only
};

}  // namespace orsa::bench
