// Any bytes given as a recording: read in full or refused with a SessionError naming a line
// within the file, and what is read writes back to lines that read the same.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/session/SessionReader.h"

using namespace orsa::platform::session;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  for (const bool allowUnfinished : {false, true}) {
    std::istringstream in(text);
    try {
      const Session session = ReadSession(in, allowUnfinished);
      if (ParseHeader(FormatHeader(session.header)) != session.header) std::abort();
      for (const SessionEvent& event : session.events) {
        const SessionEvent again = ParseEvent(FormatEvent(event), event.line);
        if (again.kind != event.kind || again.micros != event.micros || again.port != event.port ||
            again.bytes != event.bytes || again.block != event.block)
          std::abort();
      }
    } catch (const SessionError& error) {
      if (error.Line() < 1 || error.Line() > lines) std::abort();
    }
  }
  return 0;
}
