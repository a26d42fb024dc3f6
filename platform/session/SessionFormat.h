#pragma once
// The session format: what crossed a device's MIDI ports, one event a line, as the updater's trace,
// its recordings and support logs, and the simulator's transcript write it and as the simulator
// replays it. The full description is in docs/session-format.md. In short, a header line
//
//   orsa-session <TAB> 1 <TAB> program=orsa-updater-cli 1.4.0 <TAB> model=2
//
// and then one line per event, fields separated by tabs:
//
//   <microseconds since the start> <TAB> <kind> [<TAB> <port> [<TAB> <message>]]
//
// Kinds: "->" a message from the host to the device, "<-" one from the device to the host, "+" a
// port appeared, "-" a port vanished, "open" and "close" the host opened or closed a port, "end"
// the recording ended in order, "lost" that many events were dropped here (by a writer that could
// not keep up, or by the input: a message broken off or too long to take). A message is its bytes
// in hex ("F0 43 ... F7"), or, for a firmware block recorded without its data, "block=N length=N
// checksum=XXXXXXXX" (the checksum is the 32-bit FNV-1a of the whole message). A port name is UTF-8
// with "%", tab, line breaks and other control characters written as "%XX".
//
// Directions are always the host's: "->" is toward the device whichever side recorded it.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orsa::platform::session {

inline constexpr int kFormatVersion = 1;
inline constexpr char kFormatMagic[] = "orsa-session";
// Longer lines are refused: a whole bulk dump in hex fits many times over.
inline constexpr size_t kMaxLineLength = 16384;
// The longest message a line may carry, in bytes (or give as a block's length).
inline constexpr size_t kMaxMessageBytes = 4096;

enum class EventKind {
  kToDevice,      // "->"
  kFromDevice,    // "<-"
  kPortAppeared,  // "+"
  kPortVanished,  // "-"
  kPortOpened,    // "open"
  kPortClosed,    // "close"
  kEnd,           // "end"
  kLost,          // "lost": events the writer dropped here
};

// A firmware block message recorded by its block number, length and checksum alone.
struct BlockSummary {
  uint32_t block = 0;
  uint32_t length = 0;
  uint32_t checksum = 0;
  bool operator==(const BlockSummary&) const = default;
};

struct SessionHeader {
  std::string program{};  // name and version of the program that wrote it
  std::string model{};    // the device's model character, empty when not known
  bool operator==(const SessionHeader&) const = default;
};

struct SessionEvent {
  int64_t micros = 0;
  EventKind kind = EventKind::kToDevice;
  std::string port{};                   // UTF-8; empty for "end"
  std::vector<uint8_t> bytes{};         // a message recorded in full
  std::optional<BlockSummary> block{};  // a message recorded as a block summary
  uint64_t lost = 0;                    // "lost": how many events
  size_t line = 0;                      // where the reader found it, 1-based; 0 when not read

  bool IsMessage() const { return kind == EventKind::kToDevice || kind == EventKind::kFromDevice; }
};

// A recording that cannot be read: what is wrong, and on which line (1-based; 0 for the file as a
// whole, e.g. one that cannot be opened).
class SessionError : public std::runtime_error {
 public:
  SessionError(size_t line, const std::string& what);
  size_t Line() const { return line_; }

 private:
  size_t line_;
};

// The 32-bit FNV-1a of a message, as block summaries give it.
uint32_t MessageChecksum(std::span<const uint8_t> bytes);
BlockSummary SummarizeBlock(uint32_t block, std::span<const uint8_t> bytes);

const char* KindText(EventKind kind);
// "F0 43 7D F7".
std::string HexBytes(std::span<const uint8_t> bytes);

// One line each, without the line break.
std::string FormatHeader(const SessionHeader& header);
std::string FormatEvent(const SessionEvent& event);
// The reverse; throw SessionError naming `line`.
SessionHeader ParseHeader(std::string_view text, size_t line = 1);
SessionEvent ParseEvent(std::string_view text, size_t line);

}  // namespace orsa::platform::session
