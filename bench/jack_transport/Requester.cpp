#include "bench/jack_transport/Requester.h"

#include <stdexcept>
#include <thread>

#include "platform/midi/rtmidi/ReleaseRtMidi.h"

namespace orsa::bench {
namespace {

constexpr unsigned kInputQueue = 1024;
// Connections are made by the server between cycles; the first request waits for them.
constexpr auto kConnectionSettling = std::chrono::milliseconds(200);

// The port of another client whose name after "client:" is `portName`.
template <typename Port>
unsigned FindPort(Port& port, const std::string& portName, const std::string& ownClient) {
  for (unsigned i = 0; i < port.getPortCount(); ++i) {
    const std::string full = port.getPortName(i);
    const size_t colon = full.find(':');
    if (colon == std::string::npos || full.substr(colon + 1) != portName) continue;
    if (full.compare(0, ownClient.size(), ownClient) == 0) continue;
    return i;
  }
  throw std::runtime_error("no JACK MIDI port named \"" + portName + "\"");
}

}  // namespace

Requester::Requester(const std::string& clientName, const std::string& portName) {
  try {
    out_ = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, clientName);
    in_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, clientName, kInputQueue);
    in_->ignoreTypes(false, true, true);  // System Exclusive in, timing and sensing out
    in_->setCallback(&Requester::OnInput, this);
    out_->openPort(FindPort(*out_, portName, clientName), "request");
    in_->openPort(FindPort(*in_, portName, clientName), "answer");
  } catch (const RtMidiError& error) {
    platform::midi::ReleaseRtMidi(std::move(in_));
    platform::midi::ReleaseRtMidi(std::move(out_));
    throw std::runtime_error(error.getMessage());
  } catch (...) {
    platform::midi::ReleaseRtMidi(std::move(in_));
    platform::midi::ReleaseRtMidi(std::move(out_));
    throw;
  }
  std::this_thread::sleep_for(kConnectionSettling);
}

Requester::~Requester() {
  platform::midi::ReleaseRtMidi(std::move(in_));
  platform::midi::ReleaseRtMidi(std::move(out_));
}

std::optional<Bytes> Requester::Ask(const Bytes& request, size_t answerLength,
                                    std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  answer_.reset();
  awaitedLength_ = answerLength;
  out_->sendMessage(request.data(), request.size());
  arrived_.wait_for(lock, timeout, [&] { return answer_.has_value(); });
  awaitedLength_ = 0;
  return std::move(answer_);
}

void Requester::OnInput(double, std::vector<unsigned char>* message, void* self) {
  auto& requester = *static_cast<Requester*>(self);
  {
    std::lock_guard lock(requester.mutex_);
    if (requester.awaitedLength_ == 0 || message->size() != requester.awaitedLength_ ||
        requester.answer_) {
      return;
    }
    requester.answer_.emplace(message->begin(), message->end());
  }
  requester.arrived_.notify_one();
}

}  // namespace orsa::bench
