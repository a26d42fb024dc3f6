#pragma once
// Every message that crossed the device's ports, both ways, with the scheduler's time. Safe to
// read from any thread while the device runs.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace orsa::devsim {

enum class Direction { ToDevice, FromDevice };

struct TranscriptEntry {
  platform::Millis time = 0;
  Direction direction = Direction::ToDevice;
  std::vector<uint8_t> bytes{};
};

// "  12.345 s  host -> device  F0 43 7D ... F7"; with `maxBytes` > 0 longer messages are cut
// and their length given.
std::string FormatTranscriptLine(const TranscriptEntry& entry, size_t maxBytes = 0);

class Transcript {
 public:
  using Observer = std::function<void(const TranscriptEntry&)>;

  void Record(platform::Millis time, Direction direction, const std::vector<uint8_t>& bytes);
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
