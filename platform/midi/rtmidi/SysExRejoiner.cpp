#include "platform/midi/rtmidi/SysExRejoiner.h"

#include "platform/midi/common/MidiBytes.h"

namespace orsa::platform::midi {
namespace {

bool IsRealTime(uint8_t byte) {
  return byte >= kFirstRealTime;
}

}  // namespace

void SysExRejoiner::Take(const uint8_t* bytes, size_t length, const Deliver& deliver,
                         const Dropped& dropped) {
  if (length == 0) return;
  const uint8_t last = bytes[length - 1];
  // Real-time bytes pass through whole, whatever is pending.
  if (length == 1 && IsRealTime(last)) return deliver(bytes, length);

  if ((bytes[0] & kStatusBit) == 0) {
    // The rest of an interrupted System Exclusive; without its start it means nothing.
    if (partial_.empty()) return;
    if (partial_.size() + length > kLongestRejoined) {
      // Its later pieces find nothing pending and are passed over with it.
      partial_.clear();
      if (dropped) dropped();
      return;
    }
    partial_.insert(partial_.end(), bytes, bytes + length);
  } else {
    // A message with a status byte of its own: whatever was pending will never be completed.
    partial_.clear();
    const bool interrupted = bytes[0] == kSystemExclusive && IsRealTime(last);
    if (!interrupted) return deliver(bytes, length);
    partial_.assign(bytes, bytes + length);
  }

  if (partial_.back() == kEndOfExclusive) {
    const std::vector<uint8_t> whole = std::move(partial_);
    partial_.clear();
    return deliver(whole.data(), whole.size());
  }
  if (IsRealTime(partial_.back())) {
    // Interrupted again: the real-time byte goes on now, the pieces wait for their rest.
    const uint8_t realTime = partial_.back();
    partial_.pop_back();
    return deliver(&realTime, 1);
  }
  // Anything else cut into the message (a channel message); what was gathered is no System
  // Exclusive any more.
  partial_.clear();
}

}  // namespace orsa::platform::midi
