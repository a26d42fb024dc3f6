/*
 * Keeps the events of a session in the order they were added and prints those around a message.
 * Each event carries the number of the updater's message it belongs to, which is what Around
 * selects by. Only the head of a message is stored, with its full length beside it, so long
 * sessions stay small.
 */
#include "tests/integration/sweep/SessionTrace.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace orsa::testing::sweep {

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t byte : bytes) {
    // Two digits, the blank and the terminating zero.
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", byte);
    text += pair;
  }
  return text;
}

void SessionTrace::Add(TraceEvent::Kind kind, platform::Millis time, int index,
                       const std::vector<uint8_t>& bytes) {
  // A shorter message is kept whole; the iterator range below must not run past its end.
  const size_t kept = std::min(bytes.size(), kHeadBytes);
  events_.push_back({kind,
                     time,
                     index,
                     bytes.size(),
                     std::vector<uint8_t>(bytes.begin(), bytes.begin() + kept),
                     {}});
}

void SessionTrace::Note(platform::Millis time, int index, std::string text) {
  events_.push_back({TraceEvent::Kind::Note, time, index, 0, {}, std::move(text)});
}

std::vector<TraceEvent> SessionTrace::SentToDevice() const {
  std::vector<TraceEvent> sent;
  for (const TraceEvent& event : events_)
    if (event.kind == TraceEvent::Kind::ToDevice) sent.push_back(event);
  return sent;
}

std::string SessionTrace::Around(int first, int last) const {
  std::ostringstream text;
  for (const TraceEvent& event : events_) {
    if (event.index < first || event.index > last) continue;
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "  #%-5d %9d ms ", event.index, event.time);
    text << prefix;
    switch (event.kind) {
      case TraceEvent::Kind::ToDevice:
        text << "updater -> device ";
        break;
      case TraceEvent::Kind::ToHost:
        text << "device -> updater ";
        break;
      case TraceEvent::Kind::Dropped:
        text << "device -> (lost)  ";
        break;
      case TraceEvent::Kind::Note:
        text << event.note << '\n';
        // A note has no bytes to print; this goes on to the next event, not just out of the
        // switch.
        continue;
    }
    text << Hex(event.head);
    // A 20-byte message shows 12 bytes and then "... (20 bytes)".
    if (event.size > event.head.size()) text << "... (" << event.size << " bytes)";
    text << '\n';
  }
  return text.str();
}

}  // namespace orsa::testing::sweep
