#pragma once
// The System Exclusive messages that one update run's two programs logged, each in the order its
// program saw them: the updater's trace (orsa-updater-cli --trace) and the simulated device's
// (orsa-devsim --verbose), both session recordings among the programs' other output lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/session/SessionFormat.h"

namespace orsa::testing {

// A message as both logs can show it: a firmware block by its summary (the device's log gives no
// more, and its checksum covers every byte), any other message in full.
struct LoggedMessage {
  bool sent = false;             // by the program that logged it; false: received
  std::vector<uint8_t> bytes{};  // empty for a firmware block
  std::optional<platform::session::BlockSummary> block{};
  size_t line = 0;  // index of its line in the log

  bool SameMessage(const LoggedMessage& other) const {
    return bytes == other.bytes && block == other.block;
  }
};

// The messages of the session recording among `lines`, from its header on; other lines are
// skipped. Directions are the host's in the recording: `deviceSide` makes "->" a received one.
std::vector<LoggedMessage> ParseSessionLines(const std::vector<std::string>& lines,
                                             bool deviceSide);

inline std::vector<LoggedMessage> ParseUpdaterTrace(const std::vector<std::string>& lines) {
  return ParseSessionLines(lines, false);
}
inline std::vector<LoggedMessage> ParseDeviceTranscript(const std::vector<std::string>& lines) {
  return ParseSessionLines(lines, true);
}

// Whether `line` is a session recording's header or event line.
bool IsSessionLine(const std::string& line);

// A message that only the updater sends: a bulk dump, or a command message with a request
// command (the device's replies have bit 6 of the command set).
bool IsUpdaterRequest(const LoggedMessage& message);

// "F0 43 7D ... F7", a long message cut after its first bytes; a firmware block by its summary.
std::string Describe(const LoggedMessage& message);

// The two requests after which the device restarts and its ports vanish for a while: Main into
// update mode, and Main's restart.
bool RestartsDevice(const LoggedMessage& message);

}  // namespace orsa::testing
