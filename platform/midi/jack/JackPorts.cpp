#include "platform/midi/jack/JackPorts.h"

#include <jack/midiport.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/midi/common/MidiBytes.h"

namespace orsa::platform::midi {
namespace {

// Longer System Exclusive input than any the device sends is dropped, so the joining buffer is
// never grown on the process thread.
constexpr size_t kSysexLimit = 64 * 1024;
// Room for many whole firmware blocks; the updater waits for each block's answer anyway.
constexpr size_t kRingBytes = 256 * 1024;
// How long a send waits for room while no cycle runs (a stalled server) before it is dropped; the
// receiving side's time-outs notice the loss.
constexpr auto kRoomWait = std::chrono::seconds(2);
constexpr auto kRoomPoll = std::chrono::milliseconds(1);

using Length = uint32_t;

}  // namespace

JackInPort::JackInPort(std::shared_ptr<JackClient> client, jack_port_t* port, MidiInProc callback,
                       void* instance)
    : client_(std::move(client)), port_(port), messages_(this, callback, instance) {
  sysex_.reserve(kSysexLimit);
  client_->Attach(this);
}

JackInPort::~JackInPort() {
  messages_.Shutdown();
  client_->Detach(this);
  client_->Unregister(port_);
}

void JackInPort::Process(jack_nframes_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  if (buffer == nullptr) return;
  const jack_nframes_t count = jack_midi_get_event_count(buffer);
  for (jack_nframes_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
    Take(event.buffer, event.size);
  }
}

void JackInPort::Take(const uint8_t* bytes, size_t length) {
  const uint8_t first = bytes[0];
  if (first >= kFirstRealTime) {
    // Real-time bytes may fall between the pieces of a System Exclusive message.
    messages_.Deliver(bytes, length);
    return;
  }
  if (first == kSystemExclusive) {
    sysex_.clear();
    inSysex_ = true;
  } else if ((first & kStatusBit) != 0 || !inSysex_) {
    // Any other status ends a broken-off System Exclusive message, which is dropped.
    inSysex_ = false;
    messages_.Deliver(bytes, length);
    return;
  }
  if (sysex_.size() + length > kSysexLimit) {
    inSysex_ = false;
    return;
  }
  sysex_.insert(sysex_.end(), bytes, bytes + length);
  if (sysex_.back() == kEndOfExclusive) {
    inSysex_ = false;
    messages_.Deliver(sysex_.data(), sysex_.size());
  }
}

JackOutPort::JackOutPort(std::shared_ptr<JackClient> client, jack_port_t* port,
                         MidiOutProc callback, void* instance)
    : client_(std::move(client)), port_(port), ring_(jack_ringbuffer_create(kRingBytes)) {
  sender_ = std::make_unique<QueuedSender>(
      this, callback, instance,
      [this](const uint8_t* bytes, size_t length) { Transmit(bytes, length); });
  client_->Attach(this);
}

JackOutPort::~JackOutPort() {
  closing_.store(true, std::memory_order_release);
  sender_.reset();
  client_->Detach(this);
  client_->Unregister(port_);
  if (ring_ != nullptr) jack_ringbuffer_free(ring_);
}

void JackOutPort::Transmit(const uint8_t* bytes, size_t length) {
  if (ring_ == nullptr) return;
  const Length size = static_cast<Length>(length);
  const size_t needed = sizeof size + length;
  if (needed > kRingBytes - 1) return;
  const auto deadline = std::chrono::steady_clock::now() + kRoomWait;
  while (jack_ringbuffer_write_space(ring_) < needed) {
    if (closing_.load(std::memory_order_acquire) || !client_->Alive() ||
        std::chrono::steady_clock::now() >= deadline) {
      return;
    }
    std::this_thread::sleep_for(kRoomPoll);
  }
  // The reader takes a message only once its length and all its bytes are in.
  jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&size), sizeof size);
  jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(bytes), length);
}

void JackOutPort::Process(jack_nframes_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  if (buffer == nullptr) return;
  jack_midi_clear_buffer(buffer);
  if (ring_ == nullptr) return;
  for (;;) {
    Length size = 0;
    if (jack_ringbuffer_read_space(ring_) < sizeof size) return;
    jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&size), sizeof size);
    if (jack_ringbuffer_read_space(ring_) < sizeof size + size) return;
    if (size > jack_midi_max_event_size(buffer) && jack_midi_get_event_count(buffer) == 0) {
      // Larger than any cycle's buffer can ever hold: dropped rather than blocking the rest.
      jack_ringbuffer_read_advance(ring_, sizeof size + size);
      continue;
    }
    // No room left in this cycle's buffer: the rest goes out in the next cycles.
    jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, size);
    if (event == nullptr) return;
    jack_ringbuffer_read_advance(ring_, sizeof size);
    jack_ringbuffer_read(ring_, reinterpret_cast<char*>(event), size);
  }
}

}  // namespace orsa::platform::midi
