#pragma once
// The bytes of the device's System Exclusive messages: the frame every message shares, the
// command message in both directions, the heartbeat message and the bulk dump.

#include <array>
#include <cstdint>

#include "protocol/ComponentKind.h"

namespace orsa::protocol {

// Frame.
inline constexpr uint8_t kSysExStart = 0xF0;
inline constexpr uint8_t kManufacturerId = 0x43;
inline constexpr uint8_t kSubId = 0x7D;
inline constexpr uint8_t kSysExEnd = 0xF7;
inline constexpr uint8_t kDataMask = 0x7F;

// Byte 3: message class in the high four bits, device number in the low four (sent as 0).
inline constexpr uint8_t kClassMask = 0xF0;
inline constexpr uint8_t kClassBulkDump = 0x00;
inline constexpr uint8_t kClassCommand = 0x10;
inline constexpr uint8_t kClassHeartbeat = 0x60;

// Shortest message the input router looks at: the frame header and the heartbeat's model byte.
inline constexpr uint32_t kMinRoutedLength = 9;

// Command message: F0 43 7D 10 58 32 address command valueHigh valueLow F7.
inline constexpr uint32_t kCommandLength = 11;
inline constexpr uint8_t kModelIdFirst = 0x58;
inline constexpr uint8_t kModelIdSecond = 0x32;
inline constexpr uint32_t kCommandModelFirstOffset = 4;
inline constexpr uint32_t kCommandModelSecondOffset = 5;
inline constexpr uint32_t kCommandAddressOffset = 6;
inline constexpr uint32_t kCommandCodeOffset = 7;
inline constexpr uint32_t kCommandValueHighOffset = 8;
inline constexpr uint32_t kCommandValueLowOffset = 9;

// A component kind k is addressed as 0x70 + k.
inline constexpr uint8_t kAddressBase = 0x70;
inline constexpr uint8_t ComponentAddress(int32_t kind) {
  return static_cast<uint8_t>(kAddressBase + kind);
}
inline constexpr uint8_t kAddressMain = ComponentAddress(kComponentMain);
inline constexpr uint8_t kAddressDsp = ComponentAddress(kComponentDsp);

// Requests.
inline constexpr uint8_t kCommandMode = 0x00;
inline constexpr uint8_t kCommandHeartbeat = 0x01;
inline constexpr uint8_t kCommandFirmwareDeletion = 0x10;
inline constexpr uint8_t kCommandChecksumConfirmation = 0x12;
inline constexpr uint8_t kCommandRestart = 0x13;
inline constexpr uint8_t kCommandVersion = 0x21;
inline constexpr uint8_t kCommandChecksum = 0x22;
inline constexpr uint8_t kCommandHeartbeatFollowUp = 0x28;

// Mode request values.
inline constexpr uint8_t kModeConfirm = 0;
inline constexpr uint8_t kModeChangeToUpdate = 1;
// Modes a component reports (value low of a mode report).
inline constexpr int32_t kModeNormal = 0;
inline constexpr int32_t kModeUpdate = 1;

// Replies.
inline constexpr uint8_t kReplyModeReport = 0x40;
inline constexpr uint8_t kReplyFirmwareDeletion = 0x50;
inline constexpr uint8_t kReplyBlockAcknowledge = 0x51;
inline constexpr uint8_t kReplyChecksumConfirmation = 0x52;
inline constexpr uint8_t kReplyVersion = 0x61;
inline constexpr uint8_t kReplyChecksumFirst = 0x62;  // bits 15..12, then 0x63, 0x64
inline constexpr uint8_t kReplyChecksumLast = 0x65;   // bits 3..0; completes the set
inline constexpr uint8_t kReplyBlockRefusal = 0x7F;
// What the updater keeps of a block refusal: address, command, value high and value low.
using RefusalRecord = std::array<uint8_t, 4>;
// replyCommand while no reply has come since the last reset.
inline constexpr uint8_t kNoReply = 0xFF;

// Heartbeat message: F0 43 7D 6n 'K' 'V' 'Z' model ... F7.
inline constexpr uint8_t kHeartbeatTag[3] = {0x4B, 0x56, 0x5A};
inline constexpr uint32_t kHeartbeatTagOffset = 4;
inline constexpr uint32_t kHeartbeatModelOffset = 7;
inline constexpr int32_t kModelOne = 0x31;
inline constexpr int32_t kModelTwo = 0x32;
inline constexpr int32_t kNoModel = -1;
inline constexpr int32_t kModelOneComponents = 2;
inline constexpr int32_t kModelTwoComponents = 3;

}  // namespace orsa::protocol
