#include "devsim/tool/JackPorts.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/midi/jack/EventRing.h"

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
// Room for many whole blocks from the host, which waits for each block's answer anyway.
constexpr size_t kInboxBytes = 64 * 1024;
// A connection that the host has just made reaches the cycle's graph a cycle or two later; what
// waits longer for a listener has none.
constexpr jack_nframes_t kListenerWaitCycles = 8;
// How long withdrawing waits for what was sent to leave, and publishing for the ports to show in
// listings: a server waiting for a slow client holds its cycles back for up to its client
// time-out (5 s unless set otherwise); one that takes longer has stalled.
constexpr auto kSentWait = std::chrono::seconds(10);
constexpr auto kSentPoll = std::chrono::microseconds(200);

using Length = uint32_t;
using SentAt = jack_nframes_t;

// Waits until `done` holds, for at most kSentWait; whether it held.
template <typename Condition>
bool Within(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + kSentWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kSentPoll);
  }
  return true;
}

}  // namespace

JackPorts::JackPorts(const std::string& clientName) {
  partial_.reserve(kMaxMessageBytes);
  event_.resize(kInboxBytes);
  outbox_ = jack_ringbuffer_create(kOutboxBytes);
  inbox_ = jack_ringbuffer_create(kInboxBytes);
  delivery_ = std::thread([this] { DeliveryLoop(); });
  Open(clientName);
}

JackPorts::~JackPorts() {
  // Closing deactivates: once it returns no cycle runs, so nothing below races with one.
  if (receiving_ != nullptr) jack_client_close(receiving_);
  if (sending_ != nullptr) jack_client_close(sending_);
  hostOutput_.Take();
  hostInput_.Take();
  stopping_.store(true);
  wake_.Wake();
  delivery_.join();
  if (outbox_ != nullptr) jack_ringbuffer_free(outbox_);
  if (inbox_ != nullptr) jack_ringbuffer_free(inbox_);
}

void JackPorts::Open(const std::string& clientName) {
  // The sending client first, so that it gets the asked name.
  sending_ = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
  if (sending_ != nullptr) {
    receiving_ = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
  }
  if (sending_ == nullptr || receiving_ == nullptr || outbox_ == nullptr || inbox_ == nullptr) {
    Fail("no JACK server answers");
    return;
  }
  jack_set_process_callback(sending_, &JackPorts::OnSendingCycle, this);
  jack_set_process_callback(receiving_, &JackPorts::OnReceivingCycle, this);
}

bool JackPorts::Activate() {
  active_ = jack_activate(sending_) == 0 && jack_activate(receiving_) == 0;
  if (!active_) Fail("cannot activate the JACK clients");
  return active_;
}

void JackPorts::Deactivate() {
  if (!active_) return;
  jack_deactivate(receiving_);
  jack_deactivate(sending_);
  active_ = false;
}

void JackPorts::Publish(const PortNames& names, Receiver receiver) {
  std::lock_guard lock(control_);
  WithdrawLocked();
  if (sending_ == nullptr || receiving_ == nullptr || inbox_ == nullptr) return;

  // Registered while the clients are inactive (see the header).
  jack_port_t* input = jack_port_register(sending_, names.hostInput.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                          JackPortIsOutput, 0);
  if (input == nullptr) {
    Fail("cannot register the port \"" + names.hostInput + "\"");
    return;
  }
  jack_port_t* output = nullptr;
  if (!names.hostOutput.empty()) {
    output = jack_port_register(receiving_, names.hostOutput.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                JackPortIsInput, 0);
    if (output == nullptr) {
      Fail("cannot register the port \"" + names.hostOutput + "\"");
      jack_port_unregister(sending_, input);
      return;
    }
  }
  {
    std::lock_guard send(sendMutex_);
    sendingOpen_ = true;
  }
  {
    std::lock_guard delivering(receiverMutex_);
    receiver_ = std::move(receiver);
  }
  hostInput_.Publish(input);
  listened_ = input;
  if (output != nullptr) hostOutput_.Publish(output);
  if (!Activate()) return;
  // A port registered shows in other programs' listings from the server's next cycle on; the
  // device is there once a search can find it.
  if (output != nullptr && !Listed(output)) {
    Fail("the port \"" + names.hostOutput + "\" is not listed");
  }
  if (!Listed(input)) Fail("the port \"" + names.hostInput + "\" is not listed");
}

bool JackPorts::Listed(jack_port_t* port) const {
  const std::string name = jack_port_name(port);
  return Within([&] {
    const char** ports = jack_get_ports(sending_, nullptr, JACK_DEFAULT_MIDI_TYPE, 0);
    bool found = false;
    for (const char** p = ports; p != nullptr && *p != nullptr; ++p) found = found || name == *p;
    if (ports != nullptr) jack_free(ports);
    return found;
  });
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
  // Each port is let go of by its cycle first, and unregistered once no cycle runs (see the
  // header).
  jack_port_t* const output = hostOutput_.Take();
  {
    // No cycle writes the inbox now; what it holds came before the ports went, and is dropped
    // with the message left unfinished.
    std::lock_guard delivering(receiverMutex_);
    jack_ringbuffer_read_advance(inbox_, jack_ringbuffer_read_space(inbox_));
    partial_.clear();
    receiver_ = nullptr;
  }
  {
    std::lock_guard send(sendMutex_);
    sendingOpen_ = false;
  }
  WaitUntilSent();
  jack_port_t* input = hostInput_.Take();
  Deactivate();
  if (input != nullptr) {
    {
      // No cycle reads the outbox now; what a stalled server did not send never arrives.
      std::lock_guard send(sendMutex_);
      jack_ringbuffer_read_advance(outbox_, jack_ringbuffer_read_space(outbox_));
      taken_.store(sent_);
      cleared_.store(sent_);
    }
    jack_port_unregister(sending_, input);
  }
  if (output != nullptr) jack_port_unregister(receiving_, output);
}

void JackPorts::WaitUntilSent() {
  uint64_t sent = 0;
  {
    std::lock_guard send(sendMutex_);
    sent = sent_;
  }
  Within([&] { return cleared_.load() >= sent; });
}

void JackPorts::Send(const std::vector<uint8_t>& message) {
  if (message.empty() || message.size() > kMaxMessageBytes || sending_ == nullptr) return;
  const auto length = static_cast<Length>(message.size());
  const SentAt at = jack_frame_time(sending_);
  std::lock_guard lock(sendMutex_);
  // With the outbox full no cycle has run for long: the message is lost, as on a stalled port.
  if (!sendingOpen_ || jack_ringbuffer_write_space(outbox_) < sizeof length + sizeof at + length) {
    return;
  }
  jack_ringbuffer_write(outbox_, reinterpret_cast<const char*>(&length), sizeof length);
  jack_ringbuffer_write(outbox_, reinterpret_cast<const char*>(&at), sizeof at);
  jack_ringbuffer_write(outbox_, reinterpret_cast<const char*>(message.data()), length);
  ++sent_;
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
  bool queued = false;
  if (jack_port_t* port = ports.hostOutput_.Enter()) {
    void* buffer = jack_port_get_buffer(port, frames);
    const uint32_t events = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < events; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
      // No room: the delivery thread has fallen far behind, and the message is lost, as a device
      // drops what it cannot take.
      queued = platform::midi::PutEvent(ports.inbox_, event) || queued;
    }
  }
  ports.hostOutput_.Leave();
  if (queued) ports.wake_.Wake();
  return 0;
}

void JackPorts::DeliveryLoop() {
  for (;;) {
    wake_.Wait();
    if (stopping_.load()) return;
    std::lock_guard lock(receiverMutex_);
    while (const std::optional<platform::midi::EventLength> length =
               platform::midi::TakeEvent(inbox_, event_)) {
      if (receiver_) TakeIn(event_.data(), *length);
    }
  }
}

void JackPorts::TakeIn(const jack_midi_data_t* bytes, size_t length) {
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
      receiver_(std::vector<uint8_t>(bytes, bytes + length));
      return;
    }
    if (partial_.size() + length > kMaxMessageBytes) {
      partial_.clear();
      return;
    }
    partial_.insert(partial_.end(), bytes, bytes + length);
    if (ends) {
      receiver_(partial_);
      partial_.clear();
    }
  } catch (...) {
    // Nothing may end the delivery thread; the message is lost, as a device drops what it cannot
    // take.
    partial_.clear();
  }
}

int JackPorts::OnSendingCycle(jack_nframes_t frames, void* self) {
  auto& ports = *static_cast<JackPorts*>(self);
  if (jack_port_t* port = ports.hostInput_.Enter()) {
    void* buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    // What earlier cycles wrote is gone from the buffer now, and those cycles have ended.
    ports.cleared_.store(ports.taken_.load());
    ports.WriteOut(buffer, frames, jack_port_connected(port) > 0);
  }
  ports.hostInput_.Leave();
  return 0;
}

void JackPorts::WriteOut(void* buffer, jack_nframes_t frames, bool connected) {
  const jack_nframes_t now = jack_last_frame_time(sending_);
  uint64_t taken = taken_.load();
  Length length = 0;
  SentAt at = 0;
  constexpr size_t kHead = sizeof length + sizeof at;
  while (jack_ringbuffer_peek(outbox_, reinterpret_cast<char*>(&length), sizeof length) ==
         sizeof length) {
    // Still being written.
    if (jack_ringbuffer_read_space(outbox_) < kHead + length) break;
    char head[kHead];
    jack_ringbuffer_peek(outbox_, head, kHead);
    std::memcpy(&at, head + sizeof length, sizeof at);
    jack_midi_data_t* event = nullptr;
    if (connected) {
      event = jack_midi_event_reserve(buffer, 0, length);
      if (event == nullptr && jack_midi_get_event_count(buffer) > 0) break;  // the next cycle's
    } else if (now - at < kListenerWaitCycles * frames) {
      break;
    }
    jack_ringbuffer_read_advance(outbox_, kHead);
    ++taken;
    if (event == nullptr) {
      // Nobody listens, or larger than any cycle takes: dropped, so that it blocks nothing after
      // it.
      jack_ringbuffer_read_advance(outbox_, length);
      continue;
    }
    jack_ringbuffer_read(outbox_, reinterpret_cast<char*>(event), length);
  }
  taken_.store(taken);
}

}  // namespace orsa::devsim
