#include "bench/jack_transport/Requester.h"

#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "platform/midi/common/MidiBytes.h"

namespace orsa::bench {
namespace {

using namespace orsa::platform::midi;
using Length = uint32_t;

constexpr char kSendingSuffix[] = "-out";
constexpr char kReceivingSuffix[] = "-in";
constexpr char kRequestPort[] = "request";
constexpr char kAnswerPort[] = "answer";
// Far above the longest message either way (a 532-byte block); longer answers are dropped, so
// that the joining buffer never grows in the cycle.
constexpr size_t kMaxMessageBytes = 4096;
// Room for many messages each way; one request is outstanding at a time.
constexpr size_t kRingBytes = 64 * 1024;
// Connections are made by the server between cycles; the first request waits for them.
constexpr auto kConnectionSettling = std::chrono::milliseconds(200);
constexpr long kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

Requester::Requester(const std::string& clientName, const std::string& portName) {
  sem_init(&arrived_, 0, 0);
  partial_.reserve(kMaxMessageBytes);
  try {
    outbox_ = jack_ringbuffer_create(kRingBytes);
    inbox_ = jack_ringbuffer_create(kRingBytes);
    sending_ = jack_client_open((clientName + kSendingSuffix).c_str(), JackNoStartServer, nullptr);
    receiving_ =
        jack_client_open((clientName + kReceivingSuffix).c_str(), JackNoStartServer, nullptr);
    if (outbox_ == nullptr || inbox_ == nullptr || sending_ == nullptr || receiving_ == nullptr) {
      throw std::runtime_error("no JACK server answers");
    }
    // Both ports before the cycles start, so that they never see one missing.
    requests_ =
        jack_port_register(sending_, kRequestPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    answers_ =
        jack_port_register(receiving_, kAnswerPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(sending_, &Requester::OnSendingCycle, this);
    jack_set_process_callback(receiving_, &Requester::OnReceivingCycle, this);
    if (requests_ == nullptr || answers_ == nullptr || jack_activate(sending_) != 0 ||
        jack_activate(receiving_) != 0) {
      throw std::runtime_error("cannot set up the JACK clients");
    }
    Connect(portName);
  } catch (...) {
    Close();
    throw;
  }
  std::this_thread::sleep_for(kConnectionSettling);
}

Requester::~Requester() {
  Close();
}

void Requester::Close() {
  // Closing deactivates: once it returns no cycle of that client runs.
  if (receiving_ != nullptr) jack_client_close(receiving_);
  if (sending_ != nullptr) jack_client_close(sending_);
  if (inbox_ != nullptr) jack_ringbuffer_free(inbox_);
  if (outbox_ != nullptr) jack_ringbuffer_free(outbox_);
  sem_destroy(&arrived_);
}

void Requester::Connect(const std::string& portName) {
  const std::string own[] = {jack_get_client_name(sending_), jack_get_client_name(receiving_)};
  // Another client's MIDI port with `flags` whose name after "client:" is `portName`.
  const auto find = [&](unsigned long flags) {
    const char** ports = jack_get_ports(sending_, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    std::string found;
    for (size_t i = 0; ports != nullptr && ports[i] != nullptr && found.empty(); ++i) {
      const std::string full = ports[i];
      const size_t colon = full.find(':');
      if (colon == std::string::npos || full.compare(colon + 1, std::string::npos, portName) != 0)
        continue;
      const std::string client = full.substr(0, colon);
      if (client != own[0] && client != own[1]) found = full;
    }
    jack_free(ports);
    if (found.empty()) throw std::runtime_error("no JACK MIDI port named \"" + portName + "\"");
    return found;
  };
  const std::string peerInput = find(JackPortIsInput);
  const std::string peerOutput = find(JackPortIsOutput);
  if (jack_connect(sending_, jack_port_name(requests_), peerInput.c_str()) != 0 ||
      jack_connect(receiving_, peerOutput.c_str(), jack_port_name(answers_)) != 0) {
    throw std::runtime_error("cannot connect to the ports \"" + portName + "\"");
  }
}

std::optional<Bytes> Requester::Ask(const Bytes& request, size_t answerLength,
                                    std::chrono::milliseconds timeout) {
  // What came before the request answers something else.
  while (sem_trywait(&arrived_) == 0) {
  }
  while (Next()) {
  }

  const auto length = static_cast<Length>(request.size());
  // No room: no cycle has taken the requests before it.
  if (jack_ringbuffer_write_space(outbox_) < sizeof length + length) return std::nullopt;
  // The sending cycle takes a request only once its length and all its bytes are in.
  jack_ringbuffer_write(outbox_, reinterpret_cast<const char*>(&length), sizeof length);
  jack_ringbuffer_write(outbox_, reinterpret_cast<const char*>(request.data()), length);

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    while (std::optional<Bytes> message = Next()) {
      if (message->size() == answerLength) return message;
    }
  } while (Await(deadline));
  return std::nullopt;
}

std::optional<Bytes> Requester::Next() {
  Length length = 0;
  if (jack_ringbuffer_peek(inbox_, reinterpret_cast<char*>(&length), sizeof length) !=
          sizeof length ||
      jack_ringbuffer_read_space(inbox_) < sizeof length + length) {
    return std::nullopt;
  }
  jack_ringbuffer_read_advance(inbox_, sizeof length);
  Bytes message(length);
  jack_ringbuffer_read(inbox_, reinterpret_cast<char*>(message.data()), length);
  return message;
}

bool Requester::Await(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  if (left <= 0) return false;
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(left / kNanosecondsPerSecond);
  until.tv_nsec += static_cast<long>(left % kNanosecondsPerSecond);
  if (until.tv_nsec >= kNanosecondsPerSecond) {
    ++until.tv_sec;
    until.tv_nsec -= kNanosecondsPerSecond;
  }
  while (sem_clockwait(&arrived_, CLOCK_MONOTONIC, &until) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

int Requester::OnSendingCycle(jack_nframes_t frames, void* self) {
  auto& requester = *static_cast<Requester*>(self);
  void* buffer = jack_port_get_buffer(requester.requests_, frames);
  jack_midi_clear_buffer(buffer);
  jack_ringbuffer_t* outbox = requester.outbox_;
  Length length = 0;
  while (jack_ringbuffer_peek(outbox, reinterpret_cast<char*>(&length), sizeof length) ==
             sizeof length &&
         jack_ringbuffer_read_space(outbox) >= sizeof length + length) {
    jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, length);
    if (event == nullptr && jack_midi_get_event_count(buffer) > 0) break;  // the next cycle's
    jack_ringbuffer_read_advance(outbox, sizeof length);
    if (event == nullptr) {
      // Larger than any cycle takes: dropped, so that it blocks nothing after it.
      jack_ringbuffer_read_advance(outbox, length);
      continue;
    }
    jack_ringbuffer_read(outbox, reinterpret_cast<char*>(event), length);
  }
  return 0;
}

int Requester::OnReceivingCycle(jack_nframes_t frames, void* self) {
  auto& requester = *static_cast<Requester*>(self);
  void* buffer = jack_port_get_buffer(requester.answers_, frames);
  const uint32_t events = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < events; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) == 0) requester.TakeIn(event.buffer, event.size);
  }
  return 0;
}

void Requester::TakeIn(const jack_midi_data_t* bytes, size_t length) {
  // Answers are System Exclusive; real-time bytes may fall between their pieces.
  if (length == 0 || bytes[0] >= kFirstRealTime) return;
  if (bytes[0] == kSystemExclusive) {
    partial_.clear();
    inMessage_ = true;
  } else if ((bytes[0] & kStatusBit) != 0 || !inMessage_) {
    inMessage_ = false;
    return;
  }
  if (partial_.size() + length > kMaxMessageBytes) {
    inMessage_ = false;
    return;
  }
  partial_.insert(partial_.end(), bytes, bytes + length);
  if (partial_.back() != kEndOfExclusive) return;
  inMessage_ = false;
  const auto size = static_cast<Length>(partial_.size());
  // No room: Ask has fallen far behind, and the message is lost.
  if (jack_ringbuffer_write_space(inbox_) < sizeof size + size) return;
  jack_ringbuffer_write(inbox_, reinterpret_cast<const char*>(&size), sizeof size);
  jack_ringbuffer_write(inbox_, reinterpret_cast<const char*>(partial_.data()), size);
  sem_post(&arrived_);
}

}  // namespace orsa::bench
