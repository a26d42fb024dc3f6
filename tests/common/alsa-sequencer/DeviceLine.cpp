#include "tests/common/alsa-sequencer/DeviceLine.h"

namespace orsa::testing::fakealsa {
namespace {

// The kernel's seq_midi client parses a device's input with snd_midi_event_new(256).
constexpr size_t kKernelCoderBytes = 256;
// Room for any event but System Exclusive, which goes out as it is.
constexpr size_t kShortEventBytes = 16;

class Coder {
 public:
  explicit Coder(size_t bytes) { snd_midi_event_new(bytes, &coder_); }
  ~Coder() {
    if (coder_ != nullptr) snd_midi_event_free(coder_);
  }
  Coder(const Coder&) = delete;
  Coder& operator=(const Coder&) = delete;
  snd_midi_event_t* get() const { return coder_; }

 private:
  snd_midi_event_t* coder_ = nullptr;
};

StoredEvent Store(const snd_seq_event_t& event) {
  StoredEvent stored{event, {}};
  if (snd_seq_ev_is_variable(&event)) {
    const auto* data = static_cast<const uint8_t*>(event.data.ext.ptr);
    stored.ext.assign(data, data + event.data.ext.len);
    stored.event.data.ext.ptr = nullptr;
  }
  return stored;
}

}  // namespace

std::vector<StoredEvent> EventsFromLine(const std::vector<uint8_t>& bytes,
                                        std::optional<RealTimeInsert> insert) {
  std::vector<StoredEvent> events;
  Coder coder(kKernelCoderBytes);
  if (coder.get() == nullptr) return events;
  snd_seq_event_t event{};
  const auto feed = [&](uint8_t byte) {
    if (snd_midi_event_encode_byte(coder.get(), byte, &event) != 1) return;
    events.push_back(Store(event));
    event = {};
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    feed(bytes[i]);
    if (insert && i + 1 == insert->after) feed(insert->byte);
  }
  return events;
}

std::vector<uint8_t> LineBytes(const StoredEvent& event) {
  if (event.event.type == SND_SEQ_EVENT_SYSEX) return event.ext;
  Coder coder(kShortEventBytes);
  if (coder.get() == nullptr || snd_seq_ev_is_variable(&event.event)) return {};
  // Each event whole, status included: the line has no running status to rely on.
  snd_midi_event_no_status(coder.get(), 1);
  uint8_t bytes[kShortEventBytes];
  const long length = snd_midi_event_decode(coder.get(), bytes, sizeof bytes, &event.event);
  if (length <= 0) return {};
  return std::vector<uint8_t>(bytes, bytes + length);
}

}  // namespace orsa::testing::fakealsa
