#include "tests/e2e/stress/MessageLog.h"

#include <algorithm>
#include <cstdio>

#include "protocol/BulkDump.h"
#include "protocol/MessageFormat.h"

namespace orsa::testing {
namespace {

namespace ps = platform::session;

// Enough leading bytes of a message to tell it apart from others in a finding.
constexpr size_t kDescribedBytes = 16;

std::optional<ps::SessionEvent> EventOf(const std::string& line, size_t number) {
  try {
    return ps::ParseEvent(line, number);
  } catch (const ps::SessionError&) {
    return std::nullopt;
  }
}

bool IsHeader(const std::string& line) {
  try {
    ps::ParseHeader(line);
    return true;
  } catch (const ps::SessionError&) {
    return false;
  }
}

uint8_t Class(const LoggedMessage& message) {
  return static_cast<uint8_t>(message.bytes[3] & protocol::kClassMask);
}

bool HasFrame(const LoggedMessage& message) {
  return message.bytes.size() > protocol::kCommandCodeOffset + 1 &&
         message.bytes[0] == protocol::kSysExStart &&
         message.bytes[1] == protocol::kManufacturerId && message.bytes[2] == protocol::kSubId;
}

}  // namespace

std::vector<LoggedMessage> ParseSessionLines(const std::vector<std::string>& lines,
                                             bool deviceSide) {
  std::vector<LoggedMessage> messages;
  const auto header = std::find_if(lines.begin(), lines.end(), IsHeader);
  for (auto it = header; it != lines.end(); ++it) {
    const size_t index = static_cast<size_t>(it - lines.begin());
    const std::optional<ps::SessionEvent> event = EventOf(*it, index + 1);
    if (!event || !event->IsMessage()) continue;
    LoggedMessage message{.sent = (event->kind == ps::EventKind::kToDevice) != deviceSide,
                          .block = event->block,
                          .line = index};
    // A block recorded in full is compared by its summary, as the other log may give it.
    if (const auto block = protocol::BulkDumpBlockNumber(event->bytes)) {
      message.block = ps::SummarizeBlock(*block, event->bytes);
    } else {
      message.bytes = event->bytes;
    }
    messages.push_back(std::move(message));
  }
  return messages;
}

bool IsSessionLine(const std::string& line) {
  return IsHeader(line) || EventOf(line, 1).has_value();
}

bool IsUpdaterRequest(const LoggedMessage& message) {
  if (message.block) return true;
  if (!HasFrame(message)) return false;
  if (Class(message) == protocol::kClassBulkDump) return true;
  // The device's reply codes start at the mode report's; every request's is below.
  return Class(message) == protocol::kClassCommand &&
         message.bytes[protocol::kCommandCodeOffset] < protocol::kReplyModeReport;
}

std::string Describe(const LoggedMessage& message) {
  if (message.block) {
    char text[96];
    std::snprintf(text, sizeof text, "firmware block %u (%u bytes, checksum %08X)",
                  message.block->block, message.block->length, message.block->checksum);
    return text;
  }
  const size_t shown = std::min(message.bytes.size(), kDescribedBytes);
  std::string text = ps::HexBytes(std::span(message.bytes).first(shown));
  if (message.bytes.size() > shown) {
    text += " ... (" + std::to_string(message.bytes.size()) + " bytes)";
  }
  return text;
}

bool RestartsDevice(const LoggedMessage& message) {
  if (message.block || !HasFrame(message) || Class(message) != protocol::kClassCommand ||
      message.bytes.size() <= protocol::kCommandValueLowOffset ||
      message.bytes[protocol::kCommandAddressOffset] != protocol::kAddressMain) {
    return false;
  }
  const uint8_t command = message.bytes[protocol::kCommandCodeOffset];
  return command == protocol::kCommandRestart ||
         (command == protocol::kCommandMode &&
          message.bytes[protocol::kCommandValueLowOffset] == protocol::kModeChangeToUpdate);
}

}  // namespace orsa::testing
