#include "bench/jack_transport/Responder.h"

#include <stdexcept>

#include "platform/midi/rtmidi/ReleaseRtMidi.h"

namespace orsa::bench {
namespace {

constexpr unsigned kInputQueue = 1024;
constexpr unsigned char kSysExStart = 0xF0;

}  // namespace

Responder::Responder(const std::string& clientName, const std::string& portName,
                     std::vector<uint8_t> answer)
    : answer_(std::move(answer)) {
  try {
    out_ = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, clientName);
    out_->openVirtualPort(portName);
    in_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, clientName, kInputQueue);
    in_->ignoreTypes(false, true, true);  // System Exclusive in, timing and sensing out
    in_->setCallback(&Responder::OnInput, this);
    in_->openVirtualPort(portName);
  } catch (const RtMidiError& error) {
    platform::midi::ReleaseRtMidi(std::move(in_));
    platform::midi::ReleaseRtMidi(std::move(out_));
    throw std::runtime_error(error.getMessage());
  }
}

Responder::~Responder() {
  // The input first: its callback sends through the output.
  platform::midi::ReleaseRtMidi(std::move(in_));
  platform::midi::ReleaseRtMidi(std::move(out_));
}

void Responder::OnInput(double, std::vector<unsigned char>* message, void* self) {
  auto& responder = *static_cast<Responder*>(self);
  if (message->empty() || message->front() != kSysExStart) return;
  responder.out_->sendMessage(responder.answer_.data(), responder.answer_.size());
}

}  // namespace orsa::bench
