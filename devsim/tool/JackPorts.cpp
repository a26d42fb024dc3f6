#include "devsim/tool/JackPorts.h"

namespace orsa::devsim {
namespace {

constexpr jack_midi_data_t kSysExStart = 0xF0;
constexpr jack_midi_data_t kSysExEnd = 0xF7;
constexpr jack_midi_data_t kFirstRealTime = 0xF8;  // one-byte messages that may come between
                                                   // the pieces of another
// Far above the longest message either side sends (a 532-byte bulk dump); longer ones are
// dropped.
constexpr size_t kMaxMessageBytes = 4096;
// Room for a long stall of the sending cycle: thousands of heartbeats.
constexpr size_t kOutboxBytes = 64 * 1024;
// The audio ports that order the two clients' cycles; no MIDI program lists them.
constexpr char kOrderPort[] = "cycle-order";

using Length = uint32_t;

}  // namespace

JackPorts::JackPorts(const std::string& clientName) {
  partial_.reserve(kMaxMessageBytes);
  outbox_ = jack_ringbuffer_create(kOutboxBytes);
  Open(clientName);
}

JackPorts::~JackPorts() {
  // Closing deactivates: once it returns no cycle runs, so nothing below races with one.
  if (receiving_ != nullptr) jack_client_close(receiving_);
  if (sending_ != nullptr) jack_client_close(sending_);
  delete hostOutput_.Take();
  hostInput_.Take();
  if (outbox_ != nullptr) jack_ringbuffer_free(outbox_);
}

void JackPorts::Open(const std::string& clientName) {
  // The sending client first, so that it gets the asked name.
  sending_ = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
  if (sending_ != nullptr) {
    receiving_ = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
  }
  if (sending_ == nullptr || receiving_ == nullptr || outbox_ == nullptr) {
    Fail("no JACK server answers");
    return;
  }
  jack_set_process_callback(sending_, &JackPorts::OnSendingCycle, this);
  jack_set_process_callback(receiving_, &JackPorts::OnReceivingCycle, this);
  jack_port_t* orderOut =
      jack_port_register(receiving_, kOrderPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  jack_port_t* orderIn =
      jack_port_register(sending_, kOrderPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  if (orderOut == nullptr || orderIn == nullptr || jack_activate(sending_) != 0 ||
      jack_activate(receiving_) != 0 ||
      jack_connect(receiving_, jack_port_name(orderOut), jack_port_name(orderIn)) != 0) {
    Fail("cannot set up the JACK clients");
  }
}

void JackPorts::Publish(const PortNames& names, Receiver receiver) {
  std::lock_guard lock(control_);
  WithdrawLocked();
  if (sending_ == nullptr || receiving_ == nullptr) return;

  jack_port_t* input = jack_port_register(sending_, names.hostInput.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                          JackPortIsOutput, 0);
  if (input == nullptr) {
    Fail("cannot register the port \"" + names.hostInput + "\"");
    return;
  }
  {
    std::lock_guard send(sendMutex_);
    sendingOpen_ = true;
  }
  hostInput_.Publish(input);
  listened_ = input;

  if (names.hostOutput.empty()) return;
  jack_port_t* output = jack_port_register(receiving_, names.hostOutput.c_str(),
                                           JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (output == nullptr) {
    Fail("cannot register the port \"" + names.hostOutput + "\"");
    return;
  }
  hostOutput_.Publish(new HostOutput{output, std::move(receiver)});
}

void JackPorts::Withdraw() {
  std::lock_guard lock(control_);
  WithdrawLocked();
}

bool JackPorts::HostListening() const {
  std::lock_guard lock(control_);
  return listened_ != nullptr && jack_port_connected(listened_) > 0;
}

void JackPorts::WithdrawLocked() {
  listened_ = nullptr;
  // Each port is unregistered only once its cycle has let go of it.
  if (const std::unique_ptr<HostOutput> output{hostOutput_.Take()}) {
    jack_port_unregister(receiving_, output->port);
  }
  {
    std::lock_guard send(sendMutex_);
    sendingOpen_ = false;
  }
  if (jack_port_t* input = hostInput_.Take()) {
    {
      // What was not sent before the device went away never arrives.
      std::lock_guard send(sendMutex_);
      jack_ringbuffer_read_advance(outbox_, jack_ringbuffer_read_space(outbox_));
    }
    jack_port_unregister(sending_, input);
  }
}

void JackPorts::Send(const std::vector<uint8_t>& message) {
  if (message.empty() || message.size() > kMaxMessageBytes) return;
  const auto length = static_cast<Length>(message.size());
  std::lock_guard lock(sendMutex_);
  // With the outbox full no cycle has run for long: the message is lost, as on a stalled port.
  if (!sendingOpen_ || jack_ringbuffer_write_space(outbox_) < sizeof length + length) return;
  jack_ringbuffer_write(outbox_, reinterpret_cast<const char*>(&length), sizeof length);
  jack_ringbuffer_write(outbox_, reinterpret_cast<const char*>(message.data()), length);
}

std::string JackPorts::LastError() const {
  std::lock_guard lock(errorMutex_);
  return lastError_;
}

void JackPorts::Fail(const std::string& text) {
  std::lock_guard lock(errorMutex_);
  lastError_ = text;
}

int JackPorts::OnReceivingCycle(jack_nframes_t frames, void* self) {
  auto& ports = *static_cast<JackPorts*>(self);
  if (const HostOutput* output = ports.hostOutput_.Enter()) {
    void* buffer = jack_port_get_buffer(output->port, frames);
    const uint32_t events = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < events; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) == 0) {
        ports.TakeIn(event.buffer, event.size, output->receiver);
      }
    }
  } else {
    ports.partial_.clear();
  }
  ports.hostOutput_.Leave();
  return 0;
}

void JackPorts::TakeIn(const jack_midi_data_t* bytes, size_t length, const Receiver& receiver) {
  if (length == 0) return;
  const bool realTime = length == 1 && bytes[0] >= kFirstRealTime;
  const bool starts = bytes[0] == kSysExStart;
  const bool ends = bytes[length - 1] == kSysExEnd;
  // A new start ends a message left unfinished.
  if (starts) partial_.clear();
  if (starts && !ends) {
    if (length <= kMaxMessageBytes) partial_.assign(bytes, bytes + length);
    return;
  }
  try {
    if (partial_.empty() || realTime) {
      receiver(std::vector<uint8_t>(bytes, bytes + length));
      return;
    }
    if (partial_.size() + length > kMaxMessageBytes) {
      partial_.clear();
      return;
    }
    partial_.insert(partial_.end(), bytes, bytes + length);
    if (ends) {
      receiver(partial_);
      partial_.clear();
    }
  } catch (...) {
    // Nothing may leave a JACK callback; the message is lost, as a device drops what it cannot
    // take.
    partial_.clear();
  }
}

int JackPorts::OnSendingCycle(jack_nframes_t frames, void* self) {
  auto& ports = *static_cast<JackPorts*>(self);
  if (jack_port_t* port = ports.hostInput_.Enter()) {
    void* buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    ports.WriteOut(buffer);
  }
  ports.hostInput_.Leave();
  return 0;
}

void JackPorts::WriteOut(void* buffer) {
  Length length = 0;
  while (jack_ringbuffer_peek(outbox_, reinterpret_cast<char*>(&length), sizeof length) ==
         sizeof length) {
    // Still being written.
    if (jack_ringbuffer_read_space(outbox_) < sizeof length + length) return;
    jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, length);
    if (event == nullptr && jack_midi_get_event_count(buffer) > 0) return;  // the next cycle's
    jack_ringbuffer_read_advance(outbox_, sizeof length);
    if (event == nullptr) {
      // Larger than any cycle takes: dropped, so that it blocks nothing after it.
      jack_ringbuffer_read_advance(outbox_, length);
      continue;
    }
    jack_ringbuffer_read(outbox_, reinterpret_cast<char*>(event), length);
  }
}

}  // namespace orsa::devsim
