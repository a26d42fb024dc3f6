#pragma once
// Everything that crossed the device's ports, with the scheduler's time: messages both ways and
// the ports appearing and vanishing, in the terms of a session recording. Safe to read from any
// thread while the device runs.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/session/SessionFormat.h"

namespace orsa::devsim {

using platform::session::EventKind;

struct TranscriptEntry {
  platform::Millis time = 0;
  // kToDevice, kFromDevice, kPortAppeared or kPortVanished.
  EventKind kind = EventKind::kToDevice;
  std::string port{};
  std::vector<uint8_t> bytes{};  // a message's
};

// The entry as a session event; a bulk dump becomes its block summary when `summarizeBlocks`.
platform::session::SessionEvent ToSessionEvent(const TranscriptEntry& entry, bool summarizeBlocks);
// The block a bulk-dump message carries, if it is one the device can take apart.
std::optional<uint32_t> BulkDumpBlock(std::span<const uint8_t> message);

class Transcript {
 public:
  using Observer = std::function<void(const TranscriptEntry&)>;

  void Record(platform::Millis time, EventKind kind, const std::string& port,
              const std::vector<uint8_t>& bytes = {});
  std::vector<TranscriptEntry> Entries() const;
  size_t Size() const;
  void Clear();
  // Whether entries are kept (a long-running device may only want the observer).
  void SetKeeping(bool keep);
  // Called for every entry as it is recorded, on the recording thread.
  void SetObserver(Observer observer);

 private:
  mutable std::mutex mutex_;
  std::vector<TranscriptEntry> entries_;
  bool keep_ = true;
  Observer observer_;
};

}  // namespace orsa::devsim
