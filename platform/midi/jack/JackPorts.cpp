#include "platform/midi/jack/JackPorts.h"

#include <jack/midiport.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/midi/common/MidiBytes.h"
#include "platform/midi/jack/EventRing.h"

namespace orsa::platform::midi {
namespace {

// Longer System Exclusive input than any the device sends is dropped, so the joining buffer is
// never grown.
constexpr size_t kSysexLimit = 64 * 1024;
// Room for many whole firmware blocks; the updater waits for each block's answer anyway.
constexpr size_t kRingBytes = 256 * 1024;
// How often a send waiting for room, or a closing port waiting for its last messages to leave,
// looks again.
constexpr auto kCyclePoll = std::chrono::microseconds(200);

using Length = uint32_t;

}  // namespace

JackInPort::JackInPort(std::shared_ptr<JackClient> client, jack_port_t* port, MidiInProc callback,
                       void* instance)
    : client_(std::move(client)),
      port_(port),
      messages_(this, callback, instance),
      ring_(jack_ringbuffer_create(kRingBytes)) {
  event_.resize(kRingBytes);
  sysex_.reserve(kSysexLimit);
  delivery_ = std::thread([this] { DeliveryLoop(); });
  attached_ = ring_ != nullptr && client_->Attach(this);
}

JackInPort::~JackInPort() {
  messages_.Shutdown();
  if (attached_) client_->Detach(this);
  stopping_.store(true);
  wake_.Wake();
  delivery_.join();
  client_->Unregister(port_);
  if (ring_ != nullptr) jack_ringbuffer_free(ring_);
}

void JackInPort::Process(jack_nframes_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  if (buffer == nullptr) return;
  const jack_nframes_t count = jack_midi_get_event_count(buffer);
  bool queued = false;
  for (jack_nframes_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
    // No room: the delivery thread has fallen far behind, and the event is lost, as one that
    // arrives while no receive header is queued; the replies' time-outs cover it.
    queued = PutEvent(ring_, event) || queued;
  }
  if (queued) wake_.Wake();
}

void JackInPort::DeliveryLoop() {
  for (;;) {
    wake_.Wait();
    if (stopping_.load()) return;
    while (const std::optional<EventLength> size = TakeEvent(ring_, event_)) {
      Take(event_.data(), *size);
    }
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

JackOutPort::JackOutPort(std::shared_ptr<JackClient> client, jack_port_t* port, std::string peer,
                         MidiOutProc callback, void* instance)
    : client_(std::move(client)),
      port_(port),
      peer_(std::move(peer)),
      ring_(jack_ringbuffer_create(kRingBytes)) {
  sender_ = std::make_unique<QueuedSender>(
      this, callback, instance,
      [this](const uint8_t* bytes, size_t length) { return Transmit(bytes, length); },
      [this](uint64_t ticket) { return Left(ticket); });
  attached_ = ring_ != nullptr && client_->Attach(this);
}

JackOutPort::~JackOutPort() {
  closing_.store(true, std::memory_order_release);
  sender_.reset();
  // What entered the ring goes out first, as long as a cycle runs to send it and the device's port
  // is there to hear it.
  const auto deadline = std::chrono::steady_clock::now() + QueuedSender::kLeaveLimit;
  while (!Left(written_) && client_->Has(peer_) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kCyclePoll);
  }
  if (attached_) client_->Detach(this);
  client_->Unregister(port_);
  if (ring_ != nullptr) jack_ringbuffer_free(ring_);
}

uint64_t JackOutPort::Transmit(const uint8_t* bytes, size_t length) {
  if (ring_ == nullptr) return 0;
  const Length size = static_cast<Length>(length);
  const size_t needed = sizeof size + length;
  if (needed > kRingBytes - 1) return 0;
  const auto deadline = std::chrono::steady_clock::now() + QueuedSender::kLeaveLimit;
  while (jack_ringbuffer_write_space(ring_) < needed) {
    if (closing_.load(std::memory_order_acquire) || !client_->Alive() ||
        std::chrono::steady_clock::now() >= deadline) {
      return 0;
    }
    std::this_thread::sleep_for(kCyclePoll);
  }
  // The reader takes a message only once its length and all its bytes are in.
  jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&size), sizeof size);
  jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(bytes), length);
  return ++written_;
}

bool JackOutPort::Left(uint64_t ticket) const {
  // Without a server nothing is sent any more, nor read again.
  return cleared_.load(std::memory_order_acquire) >= ticket || !client_->Alive();
}

void JackOutPort::Process(jack_nframes_t frames) {
  void* buffer = jack_port_get_buffer(port_, frames);
  if (buffer == nullptr) return;
  jack_midi_clear_buffer(buffer);
  // What earlier cycles wrote is gone from the buffer now, and those cycles have ended.
  uint64_t taken = taken_.load(std::memory_order_relaxed);
  cleared_.store(taken, std::memory_order_release);
  if (ring_ == nullptr) return;
  const bool connected = jack_port_connected(port_) > 0;
  connectedOnce_ = connectedOnce_ || connected;
  // Not yet connected: kept for the connection, which reaches the cycle's graph some cycles after
  // it was made (later while other programs change the graph). No longer: nobody hears what is
  // left.
  if (!connected && !connectedOnce_) return;
  for (;;) {
    Length size = 0;
    if (jack_ringbuffer_read_space(ring_) < sizeof size) break;
    jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&size), sizeof size);
    if (jack_ringbuffer_read_space(ring_) < sizeof size + size) break;
    const bool tooLarge =
        size > jack_midi_max_event_size(buffer) && jack_midi_get_event_count(buffer) == 0;
    // A message larger than any cycle's buffer can ever hold is dropped rather than blocking the
    // rest.
    if (!connected || tooLarge) {
      jack_ringbuffer_read_advance(ring_, sizeof size + size);
      ++taken;
      continue;
    }
    // No room left in this cycle's buffer: the rest goes out in the next cycles.
    jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, size);
    if (event == nullptr) break;
    jack_ringbuffer_read_advance(ring_, sizeof size);
    jack_ringbuffer_read(ring_, reinterpret_cast<char*>(event), size);
    ++taken;
  }
  taken_.store(taken, std::memory_order_release);
}

}  // namespace orsa::platform::midi
