#pragma once
// Reading a recording, which is a file from elsewhere: every fault (a damaged, cut-off or hostile
// file) is a SessionError naming its line; nothing is read past kMaxLineLength on any line.

#include <filesystem>
#include <istream>
#include <optional>
#include <vector>

#include "platform/session/SessionFormat.h"

namespace orsa::platform::session {

class SessionReader {
 public:
  // Reads the header at once.
  explicit SessionReader(std::istream& in);

  const SessionHeader& Header() const { return header_; }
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
  int64_t lastMicros_ = 0;
  bool ended_ = false;
};

struct Session {
  SessionHeader header;
  std::vector<SessionEvent> events;  // without the final "end"
};

Session ReadSession(std::istream& in, bool allowUnfinished = false);
Session ReadSessionFile(const std::filesystem::path& path, bool allowUnfinished = false);

}  // namespace orsa::platform::session
