#include "tests/e2e/stress/MessageLog.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "protocol/MessageFormat.h"

namespace orsa::testing {
namespace {

constexpr char kUpdaterTimeEnd[] = " ms  ";
constexpr char kUpdaterSent[] = "->";
constexpr char kUpdaterReceived[] = "<-";
constexpr char kDeviceReceived[] = "host -> device";
constexpr char kDeviceSent[] = "device -> host";
constexpr char kCut[] = "...";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The hex bytes of `text`, with the length that a cut-off message gives at its end; nothing when
// the text is not that. Only the leading bytes are kept: a bulk dump's trace line is long.
std::optional<LoggedMessage> ParseBytes(std::string_view text, bool sent, size_t line) {
  LoggedMessage message{.sent = sent, .line = line};
  size_t count = 0;
  size_t at = 0;
  for (;;) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view token = text.substr(at, end - at);
    at = end;
    if (token == kCut) {
      // "... (<length> bytes)"
      const size_t open = text.find('(', at);
      if (open == std::string_view::npos) return std::nullopt;
      message.length = std::strtoul(std::string(text.substr(open + 1)).c_str(), nullptr, 10);
      break;
    }
    const int high = token.size() == 2 ? HexDigit(token[0]) : -1;
    const int low = token.size() == 2 ? HexDigit(token[1]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    if (message.head.size() < kComparedBytes) {
      message.head.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    ++count;
  }
  if (count == 0) return std::nullopt;
  if (message.length == 0) message.length = count;
  // A cut that hides part of what tells messages apart makes the log useless for comparing.
  if (message.head.size() < std::min(message.length, kComparedBytes)) return std::nullopt;
  return message;
}

uint8_t Class(const LoggedMessage& message) {
  return static_cast<uint8_t>(message.head[3] & protocol::kClassMask);
}

bool HasFrame(const LoggedMessage& message) {
  return message.head.size() > protocol::kCommandCodeOffset + 1 &&
         message.head[0] == protocol::kSysExStart && message.head[1] == protocol::kManufacturerId &&
         message.head[2] == protocol::kSubId;
}

}  // namespace

std::vector<LoggedMessage> ParseUpdaterTrace(const std::vector<std::string>& lines) {
  std::vector<LoggedMessage> messages;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t timeEnd = line.find(kUpdaterTimeEnd);
    if (timeEnd == 0 || timeEnd == std::string::npos ||
        line.find_first_not_of("0123456789") != timeEnd) {
      continue;
    }
    const size_t arrow = timeEnd + sizeof kUpdaterTimeEnd - 1;
    const bool sent = line.compare(arrow, 2, kUpdaterSent) == 0;
    if (!sent && line.compare(arrow, 2, kUpdaterReceived) != 0) continue;
    if (auto message = ParseBytes(std::string_view(line).substr(arrow + 2), sent, i)) {
      messages.push_back(*message);
    }
  }
  return messages;
}

std::vector<LoggedMessage> ParseDeviceTranscript(const std::vector<std::string>& lines) {
  std::vector<LoggedMessage> messages;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    size_t marker = line.find(kDeviceSent);
    const bool sent = marker != std::string::npos;
    if (!sent) marker = line.find(kDeviceReceived);
    if (marker == std::string::npos) continue;
    const auto bytes = std::string_view(line).substr(marker + sizeof kDeviceSent - 1);
    if (auto message = ParseBytes(bytes, sent, i)) {
      messages.push_back(*message);
    }
  }
  return messages;
}

bool IsUpdaterRequest(const LoggedMessage& message) {
  if (!HasFrame(message)) return false;
  if (Class(message) == protocol::kClassBulkDump) return true;
  // The device's reply codes start at the mode report's; every request's is below.
  return Class(message) == protocol::kClassCommand &&
         message.head[protocol::kCommandCodeOffset] < protocol::kReplyModeReport;
}

std::string Describe(const LoggedMessage& message) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : message.head) {
    if (!text.empty()) text += ' ';
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  if (message.length > message.head.size()) {
    text += " ... (" + std::to_string(message.length) + " bytes)";
  }
  return text;
}

bool RestartsDevice(const LoggedMessage& message) {
  if (!HasFrame(message) || Class(message) != protocol::kClassCommand ||
      message.head.size() <= protocol::kCommandValueLowOffset ||
      message.head[protocol::kCommandAddressOffset] != protocol::kAddressMain) {
    return false;
  }
  const uint8_t command = message.head[protocol::kCommandCodeOffset];
  return command == protocol::kCommandRestart ||
         (command == protocol::kCommandMode &&
          message.head[protocol::kCommandValueLowOffset] == protocol::kModeChangeToUpdate);
}

}  // namespace orsa::testing
