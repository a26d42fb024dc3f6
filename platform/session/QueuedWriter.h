#pragma once
// A session writer on a thread of its own. Whoever records (a driver's MIDI callback thread, a
// worker) only hands the event over through a bounded queue and never waits on a write: a reader
// of the trace that stops reading, a slow or a full disk cost that writer events, never the
// session its timing. When the queue is full the event is dropped and counted, and the file says
// how many were lost where (a "lost" line) as soon as the writer takes events again.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/session/SessionWriter.h"

namespace orsa::platform::session {

// Events waiting for the writer at most; beyond, they are dropped.
inline constexpr size_t kWriterQueueCapacity = 4096;

enum class WriterTrouble {
  kWriteFailed,    // a line could not be written; nothing more will be
  kEventsDropped,  // the writer fell behind and events were dropped
};

class QueuedWriter {
 public:
  // Said once for each kind as it first happens, on the writer's thread, with the system's
  // reason for a failed write.
  using Trouble = std::function<void(const SessionWriter& writer, WriterTrouble trouble,
                                     const std::string& reason)>;

  explicit QueuedWriter(std::unique_ptr<SessionWriter> writer, Trouble trouble = {},
                        size_t capacity = kWriterQueueCapacity);
  // Ends without waiting, if not yet ended.
  ~QueuedWriter();
  QueuedWriter(const QueuedWriter&) = delete;
  QueuedWriter& operator=(const QueuedWriter&) = delete;

  void Message(int64_t micros, bool toDevice, const std::string& port,
               std::span<const uint8_t> bytes);
  void Port(int64_t micros, EventKind kind, const std::string& port);
  // `count` events were lost before they reached the recorder (an input dropped them).
  void Lost(int64_t micros, uint64_t count);
  // Queues "end" (never dropped) and waits until `deadline` for the writer to have written
  // everything; false when it has not, and the writer's thread is then left to the process's
  // end. Later events are not recorded.
  bool End(int64_t micros, std::chrono::steady_clock::time_point deadline);

  const std::string& Name() const;
  // Events dropped so far.
  uint64_t Dropped() const;
  // As SessionWriter::Failure, once the writer has ended.
  std::string Failure() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace orsa::platform::session
