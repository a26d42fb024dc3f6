#pragma once
// The 11-byte command message in both directions, and the heartbeat message the device sends.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orsa::devsim {

// Frame bytes shared by every message of the device.
inline constexpr uint8_t kSysExStart = 0xF0;
inline constexpr uint8_t kSysExEnd = 0xF7;
inline constexpr uint8_t kManufacturer = 0x43;
inline constexpr uint8_t kSubId = 0x7D;
// Message classes, the high four bits of byte 3.
inline constexpr uint8_t kClassBulkDump = 0x0;
inline constexpr uint8_t kClassCommand = 0x1;
inline constexpr uint8_t kClassHeartbeat = 0x6;

inline constexpr size_t kCommandMessageLength = 11;

// Requests the device understands (byte 7 of a request).
inline constexpr uint8_t kCommandMode = 0x00;  // value 0: report, 1: switch to update mode
inline constexpr uint8_t kCommandHeartbeat = 0x01;
inline constexpr uint8_t kCommandErase = 0x10;
inline constexpr uint8_t kCommandChecksumConfirmation = 0x12;
inline constexpr uint8_t kCommandRestart = 0x13;
inline constexpr uint8_t kCommandVersion = 0x21;
inline constexpr uint8_t kCommandChecksum = 0x22;
inline constexpr uint8_t kCommandHeartbeatFollowUp = 0x28;

// Replies (byte 7 of what the device sends).
inline constexpr uint8_t kReplyMode = 0x40;
inline constexpr uint8_t kReplyErase = 0x50;
inline constexpr uint8_t kReplyBlockAcknowledge = 0x51;
inline constexpr uint8_t kReplyChecksumConfirmation = 0x52;
inline constexpr uint8_t kReplyVersion = 0x61;
inline constexpr uint8_t kReplyChecksumFirst = 0x62;  // 0x62..0x65: checksum, high nibble first
inline constexpr uint8_t kReplyChecksumLast = 0x65;
inline constexpr uint8_t kReplyBlockRefusal = 0x7F;

struct CommandMessage {
  uint8_t address = 0;
  uint8_t command = 0;
  uint16_t value = 0;  // 14 bits
};

// A command message as the device accepts it: exactly 11 bytes, the frame, class 0x1 with any
// device number, the model bytes 0x58 0x32 and 7-bit contents. Anything else is not one.
std::optional<CommandMessage> ParseCommandMessage(std::span<const uint8_t> message);

// The device's reply: class 0x1, device number 0, value split into two 7-bit bytes.
std::vector<uint8_t> EncodeCommandMessage(const CommandMessage& message);

// F0 43 7D 60 'K' 'V' 'Z' <model> <main mode> F7.
std::vector<uint8_t> EncodeHeartbeat(char model, uint8_t mainMode);

}  // namespace orsa::devsim
