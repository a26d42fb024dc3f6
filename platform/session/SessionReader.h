#pragma once
// Reading a recording, which is a file from elsewhere: every fault (a damaged, cut-off or hostile
// file) is a SessionError naming its line; nothing is read past kMaxLineLength on any line.

#include <filesystem>
#include <istream>
#include <optional>
#include <vector>

#include "platform/session/SessionFormat.h"

namespace orsa::platform::session {

// A recording read whole (ReadSession) is refused past either of these, so that a file from
// elsewhere cannot take all memory: the log of a whole ORSA70MX update with every byte is 8.9 MB
// and some 11,000 events.
inline constexpr size_t kMaxSessionEvents = 1'000'000;
inline constexpr size_t kMaxSessionBytes = 64 * 1024 * 1024;

class SessionReader {
 public:
  // Reads the header at once.
  explicit SessionReader(std::istream& in);

  const SessionHeader& Header() const { return header_; }
  // The bytes read so far, line breaks included.
  size_t BytesRead() const { return bytes_; }
  // The next event; none after "end". A file that stops without "end" is refused at its last
  // line, as cut off, unless `allowUnfinished` (a log of a run that crashed is still worth
  // reading). "end" is the last line: anything after it is refused.
  std::optional<SessionEvent> Next(bool allowUnfinished = false);

 private:
  // The next line without its break; nullopt at the end of the file.
  std::optional<std::string> ReadLine();

  std::istream& in_;
  SessionHeader header_;
  size_t line_ = 0;
  size_t bytes_ = 0;
  int64_t lastMicros_ = 0;
  bool ended_ = false;
};

struct Session {
  SessionHeader header;
  std::vector<SessionEvent> events;  // without the final "end"
};

// Reads a recording whole, events kept in memory; one of more than kMaxSessionEvents events or
// kMaxSessionBytes bytes is refused at the line that goes past.
Session ReadSession(std::istream& in, bool allowUnfinished = false);
Session ReadSessionFile(const std::filesystem::path& path, bool allowUnfinished = false);

}  // namespace orsa::platform::session
