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
// following a symbolic link at `path`). Null with `error` set when it cannot.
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
  void End(int64_t micros);
  // Whether every line so far was written whole.
  bool Good() const;

 private:
  void WriteLine(const std::string& line);

  FilePtr owned_;
  std::FILE* out_;
  bool full_;
  BlockNumberOf blockNumberOf_;
  mutable std::mutex mutex_;
  bool ended_ = false;
  bool good_ = true;
  int64_t lastMicros_ = 0;
};

}  // namespace orsa::platform::session
