#include "bench/jack_transport/Responder.h"

#include <jack/midiport.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/midi/common/MidiBytes.h"

namespace orsa::bench {
namespace {

using namespace orsa::platform::midi;

// The audio ports that order the two clients' cycles; no MIDI program lists them.
constexpr char kOrderPort[] = "cycle-order";

}  // namespace

Responder::Responder(const std::string& clientName, const std::string& portName,
                     std::vector<uint8_t> answer)
    : answer_(std::move(answer)) {
  // The sending client first, so that it gets the asked name.
  sending_ = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
  if (sending_ != nullptr) {
    receiving_ = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
  }
  if (sending_ == nullptr || receiving_ == nullptr) {
    Close();
    throw std::runtime_error("no JACK server answers");
  }
  // Every port is registered before the cycles start, so that they never see one missing.
  read_ =
      jack_port_register(sending_, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  written_ =
      jack_port_register(receiving_, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  jack_port_t* orderOut =
      jack_port_register(receiving_, kOrderPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  jack_port_t* orderIn =
      jack_port_register(sending_, kOrderPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(sending_, &Responder::OnSendingCycle, this);
  jack_set_process_callback(receiving_, &Responder::OnReceivingCycle, this);
  if (read_ == nullptr || written_ == nullptr || orderOut == nullptr || orderIn == nullptr ||
      jack_activate(sending_) != 0 || jack_activate(receiving_) != 0 ||
      jack_connect(receiving_, jack_port_name(orderOut), jack_port_name(orderIn)) != 0) {
    Close();
    throw std::runtime_error("cannot set up the ports \"" + portName + "\"");
  }
}

Responder::~Responder() {
  Close();
}

void Responder::Close() {
  // Closing deactivates: once it returns no cycle of that client runs.
  if (receiving_ != nullptr) jack_client_close(receiving_);
  if (sending_ != nullptr) jack_client_close(sending_);
  receiving_ = nullptr;
  sending_ = nullptr;
}

int Responder::OnReceivingCycle(jack_nframes_t frames, void* self) {
  auto& responder = *static_cast<Responder*>(self);
  void* buffer = jack_port_get_buffer(responder.written_, frames);
  const uint32_t events = jack_midi_get_event_count(buffer);
  uint64_t ended = 0;
  for (uint32_t i = 0; i < events; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
    const jack_midi_data_t first = event.buffer[0];
    if (first >= kFirstRealTime) continue;  // may fall between the pieces of a message
    if (first == kSystemExclusive) {
      responder.inMessage_ = true;
    } else if ((first & kStatusBit) != 0) {
      responder.inMessage_ = false;  // a message broken off
    }
    if (responder.inMessage_ && event.buffer[event.size - 1] == kEndOfExclusive) {
      responder.inMessage_ = false;
      ++ended;
    }
  }
  if (ended > 0) responder.received_.fetch_add(ended, std::memory_order_release);
  return 0;
}

int Responder::OnSendingCycle(jack_nframes_t frames, void* self) {
  auto& responder = *static_cast<Responder*>(self);
  void* buffer = jack_port_get_buffer(responder.read_, frames);
  jack_midi_clear_buffer(buffer);
  const uint64_t received = responder.received_.load(std::memory_order_acquire);
  while (responder.answered_ < received) {
    jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, responder.answer_.size());
    if (event == nullptr) break;  // no room left: the rest in the next cycles
    std::copy(responder.answer_.begin(), responder.answer_.end(), event);
    ++responder.answered_;
  }
  return 0;
}

}  // namespace orsa::bench
