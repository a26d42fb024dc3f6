#pragma once
// The System Exclusive messages that one update run's two programs logged, each in the order its
// program saw them: the updater's trace (orsa-updater-cli --trace) and the simulated device's
// transcript (orsa-devsim --verbose).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orsa::testing {

// Enough leading bytes to tell any two different messages apart: all of a command or heartbeat
// message, and of a bulk dump the component and the block. The device's transcript shows no more
// than the first bytes of a long message.
inline constexpr size_t kComparedBytes = 16;

struct LoggedMessage {
  bool sent = false;            // by the program that logged it; false: received
  std::vector<uint8_t> head{};  // the first kComparedBytes bytes, or all of a shorter message
  size_t length = 0;
  size_t line = 0;  // index of its line in the log

  bool SameMessage(const LoggedMessage& other) const {
    return length == other.length && head == other.head;
  }
};

// "<ms> ms  -> F0 ... F7" is sent, "<ms> ms  <- F0 ... F7" received; other lines are skipped.
std::vector<LoggedMessage> ParseUpdaterTrace(const std::vector<std::string>& lines);

// "  12.345 s  host -> device  F0 ... F7" is received, "device -> host" sent; a long message ends
// in "... (<length> bytes)". Other lines are skipped.
std::vector<LoggedMessage> ParseDeviceTranscript(const std::vector<std::string>& lines);

// A message that only the updater sends: a bulk dump, or a command message with a request
// command (the device's replies have bit 6 of the command set).
bool IsUpdaterRequest(const LoggedMessage& message);

// "F0 43 7D ... F7", a long message cut after its compared bytes.
std::string Describe(const LoggedMessage& message);

// The two requests after which the device restarts and its ports vanish for a while: Main into
// update mode, and Main's restart.
bool RestartsDevice(const LoggedMessage& message);

}  // namespace orsa::testing
