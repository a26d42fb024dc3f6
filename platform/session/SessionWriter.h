#pragma once
// Writing a session as it happens: one line per event, flushed at once, so that a run that ends
// badly still leaves everything up to its last message. Safe from any thread.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/session/SessionFormat.h"

namespace orsa::platform::session {

struct FileCloser {
  void operator()(std::FILE* file) const;
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Creates (or empties) a file that only the user can read and write (0600 on POSIX, never
// following a symbolic link at `path`). Anything at `path` that is not a regular file (a device,
// a FIFO, a folder) is refused before it is opened for writing, so it is neither emptied, nor
// re-moded, nor waited on. Null with `error` set when it cannot.
FilePtr CreatePrivateFile(const std::filesystem::path& path, std::string& error);

class SessionWriter {
 public:
  // Which block a message carries, if it is a firmware block; messages for which it answers are
  // recorded as their summary unless the writer records in full.
  using BlockNumberOf = std::function<std::optional<uint32_t>(std::span<const uint8_t>)>;

  // Writes to `out`, which outlives the writer (standard error, say), or owns `file`. The header
  // is written at once.
  SessionWriter(std::FILE* out, const SessionHeader& header, bool full = true,
                BlockNumberOf blockNumberOf = {});
  SessionWriter(FilePtr file, const SessionHeader& header, bool full = true,
                BlockNumberOf blockNumberOf = {});
  // Writes "end" if not yet written.
  ~SessionWriter();
  SessionWriter(const SessionWriter&) = delete;
  SessionWriter& operator=(const SessionWriter&) = delete;

  void Message(int64_t micros, bool toDevice, const std::string& port,
               std::span<const uint8_t> bytes);
  // kPortAppeared, kPortVanished, kPortOpened or kPortClosed.
  void Port(int64_t micros, EventKind kind, const std::string& port);
  // `count` events were dropped here before they reached the writer.
  void Lost(int64_t micros, uint64_t count);
  void End(int64_t micros);
  // Whether every line so far was written whole. After the first that was not, nothing more is
  // written: the file ends there, cut off, rather than go on with a gap in it.
  bool Good() const;
  // The system's reason why a line could not be written; empty while Good.
  std::string Failure() const;

  // What the writer writes to, as said to the user ("the trace", "the recording x.session").
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Name() const { return name_; }

 private:
  void WriteLine(const std::string& line);
  // Under the lock: the event's time, never before the last one's.
  int64_t Stamp(int64_t micros);

  FilePtr owned_;
  std::FILE* out_;
  std::string name_;
  bool full_;
  BlockNumberOf blockNumberOf_;
  mutable std::mutex mutex_;
  bool ended_ = false;
  bool good_ = true;
  std::string failure_;
  int64_t lastMicros_ = 0;
};

}  // namespace orsa::platform::session
