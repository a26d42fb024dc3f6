/*
 * Keeps a log of port traffic and converts its entries to session events. Record passes each entry
 * to the observer, then stores it if keeping is on; one mutex guards the entries, the flag and the
 * observer.
 */
#include "devsim/Transcript.h"

#include "devsim/BulkDump.h"

namespace orsa::devsim {
namespace {

constexpr int64_t kMicrosPerMilli = 1000;

}  // namespace

platform::session::SessionEvent ToSessionEvent(const TranscriptEntry& entry, bool summarizeBlocks) {
  platform::session::SessionEvent event;
  // Widened before multiplying, so the product is computed in 64 bits; a time of 5 ms becomes
  // 5000.
  event.micros = static_cast<int64_t>(entry.time) * kMicrosPerMilli;
  event.kind = entry.kind;
  event.port = entry.port;
  // A message that does not decode as a bulk dump keeps its full bytes even when summaries are
  // asked for.
  if (const auto block = summarizeBlocks ? BulkDumpBlock(entry.bytes) : std::nullopt) {
    event.block = platform::session::SummarizeBlock(*block, entry.bytes);
  } else {
    event.bytes = entry.bytes;
  }
  return event;
}

std::optional<uint32_t> BulkDumpBlock(std::span<const uint8_t> message) {
  const BulkDumpDecoding decoding = DecodeBulkDump(message);
  if (decoding.error != BulkDumpError::None) return std::nullopt;
  return decoding.dump.block;
}

void Transcript::Record(platform::Millis time, EventKind kind, const std::string& port,
                        const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  TranscriptEntry entry{time, kind, port, bytes};
  // Runs with the mutex held, so an observer must not call back into this transcript. It comes
  // before the move below, which empties the entry.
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
