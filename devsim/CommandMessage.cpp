#include "devsim/CommandMessage.h"

#include <algorithm>

namespace orsa::devsim {
namespace {

constexpr uint8_t kModelIdHigh = 0x58;
constexpr uint8_t kModelIdLow = 0x32;
constexpr uint8_t kHeartbeatMarker[] = {0x4B, 0x56, 0x5A};  // "KVZ"

bool IsSevenBit(uint8_t byte) {
  return byte < 0x80;
}

}  // namespace

std::optional<CommandMessage> ParseCommandMessage(std::span<const uint8_t> message) {
  if (message.size() != kCommandMessageLength) return std::nullopt;
  if (message[0] != kSysExStart || message[1] != kManufacturer || message[2] != kSubId ||
      message[10] != kSysExEnd) {
    return std::nullopt;
  }
  if ((message[3] >> 4) != kClassCommand) return std::nullopt;
  if (message[4] != kModelIdHigh || message[5] != kModelIdLow) return std::nullopt;
  if (!std::all_of(message.begin() + 3, message.begin() + 10, IsSevenBit)) return std::nullopt;
  return CommandMessage{message[6], message[7],
                        static_cast<uint16_t>(message[8] * 128 + message[9])};
}

std::vector<uint8_t> EncodeCommandMessage(const CommandMessage& message) {
  return {kSysExStart,
          kManufacturer,
          kSubId,
          kClassCommand << 4,
          kModelIdHigh,
          kModelIdLow,
          static_cast<uint8_t>(message.address & 0x7F),
          static_cast<uint8_t>(message.command & 0x7F),
          static_cast<uint8_t>((message.value >> 7) & 0x7F),
          static_cast<uint8_t>(message.value & 0x7F),
          kSysExEnd};
}

std::vector<uint8_t> EncodeHeartbeat(char model, uint8_t mainMode) {
  return {kSysExStart,
          kManufacturer,
          kSubId,
          kClassHeartbeat << 4,
          kHeartbeatMarker[0],
          kHeartbeatMarker[1],
          kHeartbeatMarker[2],
          static_cast<uint8_t>(model & 0x7F),
          static_cast<uint8_t>(mainMode & 0x7F),
          kSysExEnd};
}

}  // namespace orsa::devsim
