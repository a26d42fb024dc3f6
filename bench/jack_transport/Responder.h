#pragma once
// The minimal responder: an RtMidi input and output on JACK, published as a port pair of one
// name, that answers every System Exclusive message from its input callback with one fixed
// answer. With a minimal requester it gives the transport's own round trip.

#include <RtMidi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orsa::bench {

class Responder {
 public:
  // Throws std::runtime_error when the ports cannot be opened.
  Responder(const std::string& clientName, const std::string& portName,
            std::vector<uint8_t> answer);
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

 private:
  static void OnInput(double stamp, std::vector<unsigned char>* message, void* self);

  const std::vector<uint8_t> answer_;
  std::unique_ptr<RtMidiOut> out_;
  std::unique_ptr<RtMidiIn> in_;
};

}  // namespace orsa::bench
