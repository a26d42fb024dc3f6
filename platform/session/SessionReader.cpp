/*
 * Turns a recording's text into events, strictly front to back, and throws at the first fault.
 * Constructing a reader consumes the header line; each call for an event then pulls one line,
 * parses it and checks it against the time and end state left by earlier lines. The whole-file
 * functions drive that loop and cap what is kept in memory.
 */
#include "platform/session/SessionReader.h"

#include <fstream>

namespace orsa::platform::session {

SessionReader::SessionReader(std::istream& in) : in_(in) {
  const std::optional<std::string> first = ReadLine();
  if (!first) throw SessionError(1, "the file is empty");
  header_ = ParseHeader(*first, line_);
}

std::optional<std::string> SessionReader::ReadLine() {
  std::string text;
  std::istream::int_type c;
  while ((c = in_.get()) != std::istream::traits_type::eof()) {
    ++bytes_;
    if (c == '\n') {
      ++line_;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      return text;
    }
    // Tested before appending, so 16384 characters pass and the next one throws; a trailing '\r'
    // counts too.
    if (text.size() == kMaxLineLength)
      throw SessionError(
          line_ + 1, "the line is longer than " + std::to_string(kMaxLineLength) + " characters");
    text += static_cast<char>(c);
  }
  // line_ counts finished lines only, hence the + 1 for the one being read.
  if (in_.bad()) throw SessionError(line_ + 1, "the file could not be read");
  if (!text.empty())
    throw SessionError(line_ + 1, "the line is cut off: the file ends in the middle of it");
  return std::nullopt;
}

std::optional<SessionEvent> SessionReader::Next(bool allowUnfinished) {
  if (ended_) {
    if (ReadLine()) throw SessionError(line_, "nothing may follow the end line");
    return std::nullopt;
  }
  const std::optional<std::string> text = ReadLine();
  if (!text) {
    // Excuses only a missing end line: a last line without its break has already thrown in
    // ReadLine.
    if (allowUnfinished) return std::nullopt;
    throw SessionError(line_, "the recording stops here without its end line: it is cut off");
  }
  SessionEvent event = ParseEvent(*text, line_);
  // Equal times pass; a negative first time fails, as lastMicros_ starts at 0.
  if (event.micros < lastMicros_)
    throw SessionError(line_, "the time goes back (" + std::to_string(event.micros) + " after " +
                                  std::to_string(lastMicros_) + " microseconds)");
  lastMicros_ = event.micros;
  if (event.kind != EventKind::kEnd) return event;
  ended_ = true;
  // Recurses once, into the ended_ branch, so trailing lines are refused before the caller sees
  // nullopt.
  return Next(allowUnfinished);
}

Session ReadSession(std::istream& in, bool allowUnfinished) {
  SessionReader reader(in);
  Session session{reader.Header(), {}};
  while (std::optional<SessionEvent> event = reader.Next(allowUnfinished)) {
    // Event 1,000,001 is refused, not the millionth.
    if (session.events.size() == kMaxSessionEvents || reader.BytesRead() > kMaxSessionBytes)
      throw SessionError(event->line, "the recording goes on past " +
                                          std::to_string(kMaxSessionEvents) + " events or " +
                                          std::to_string(kMaxSessionBytes) +
                                          " bytes, more than is read at once");
    session.events.push_back(std::move(*event));
  }
  return session;
}

Session ReadSessionFile(const std::filesystem::path& path, bool allowUnfinished) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SessionError(0, "cannot be opened");
  return ReadSession(in, allowUnfinished);
}

}  // namespace orsa::platform::session
