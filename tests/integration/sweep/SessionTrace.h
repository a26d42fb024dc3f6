#pragma once
// What crossed between the updater and the device in one session, kept short: each message's
// time, direction, length and first bytes. A clean session's trace tells what each message was;
// a faulted one's is printed around the fault when the session breaks a promise.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace orsa::testing::sweep {

struct TraceEvent {
  enum class Kind { ToDevice, ToHost, Dropped, Note } kind = Kind::Note;
  platform::Millis time = 0;
  int index = -1;  // the updater's message this belongs to
  size_t size = 0;
  std::vector<uint8_t> head;  // the first bytes; a note's text otherwise
  std::string note;
};

// Bytes as upper-case hexadecimal pairs, each followed by a blank.
std::string Hex(const std::vector<uint8_t>& bytes);

class SessionTrace {
 public:
  static constexpr size_t kHeadBytes = 12;

  void Add(TraceEvent::Kind kind, platform::Millis time, int index,
           const std::vector<uint8_t>& bytes);
  void Note(platform::Millis time, int index, std::string text);

  const std::vector<TraceEvent>& Events() const { return events_; }
  // The messages sent to the device, in order: entry i is message i.
  std::vector<TraceEvent> SentToDevice() const;
  // The events that belong to messages first..last, one line each.
  std::string Around(int first, int last) const;

 private:
  std::vector<TraceEvent> events_;
};

}  // namespace orsa::testing::sweep
