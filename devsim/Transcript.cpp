#include "devsim/Transcript.h"

#include <cstdio>

namespace orsa::devsim {

std::string FormatTranscriptLine(const TranscriptEntry& entry, size_t maxBytes) {
  char head[48];
  std::snprintf(head, sizeof head, "%4d.%03d s  %s ", entry.time / 1000, entry.time % 1000,
                entry.direction == Direction::ToDevice ? "host -> device" : "device -> host");
  std::string line = head;
  const size_t shown =
      maxBytes > 0 && entry.bytes.size() > maxBytes ? maxBytes : entry.bytes.size();
  for (size_t i = 0; i < shown; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", entry.bytes[i]);
    line += hex;
  }
  if (shown < entry.bytes.size()) {
    line += " ... (" + std::to_string(entry.bytes.size()) + " bytes)";
  }
  return line;
}

void Transcript::Record(platform::Millis time, Direction direction,
                        const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  TranscriptEntry entry{time, direction, bytes};
  if (observer_) observer_(entry);
  if (keep_) entries_.push_back(std::move(entry));
}

std::vector<TranscriptEntry> Transcript::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

size_t Transcript::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void Transcript::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void Transcript::SetKeeping(bool keep) {
  std::lock_guard lock(mutex_);
  keep_ = keep;
}

void Transcript::SetObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

}  // namespace orsa::devsim
