#include "protocol/DeviceProtocol.h"

#include "midi/MidiPortManager.h"

namespace orsa::protocol {

CDeviceProtocol::CDeviceProtocol(IProgressTicker& progress) : progress_(progress) {}

bool CDeviceProtocol::SendCommand(uint8_t address, uint8_t command, uint8_t value) {
  const std::array<uint8_t, kCommandLength> message{
      kSysExStart, kManufacturerId, kSubId, kClassCommand, kModelIdFirst, kModelIdSecond,
      address,     command,         0x00,   value,         kSysExEnd};
  return MidiPortManager().SendLongMessage(message.data(), kCommandLength) == 0;
}

void CDeviceProtocol::RouteIncomingMessage(void* context, const uint8_t* bytes, uint32_t length) {
  if (context == nullptr || bytes == nullptr || length < kMinRoutedLength) return;
  if (bytes[0] != kSysExStart || bytes[1] != kManufacturerId || bytes[2] != kSubId) return;
  auto* protocol = static_cast<CDeviceProtocol*>(context);
  switch (bytes[3] & kClassMask) {
    case kClassHeartbeat:
      protocol->OnHeartbeatMessage(bytes);
      break;
    case kClassCommand:
      protocol->OnReplyMessage(bytes, length);
      break;
    default:
      break;
  }
}

void CDeviceProtocol::OnHeartbeatMessage(const uint8_t* bytes) {
  for (uint32_t i = 0; i < sizeof kHeartbeatTag; ++i) {
    if (bytes[kHeartbeatTagOffset + i] != kHeartbeatTag[i]) return;
  }
  const int32_t model = bytes[kHeartbeatModelOffset];
  int32_t count = 0;
  if (model == kModelOne) {
    count = kModelOneComponents;
  } else if (model == kModelTwo) {
    count = kModelTwoComponents;
  } else {
    return;
  }
  componentCount.store(count, std::memory_order_relaxed);
  modelCharacter.store(model, std::memory_order_release);
}

void CDeviceProtocol::OnReplyMessage(const uint8_t* bytes, uint32_t length) {
  if (length < kCommandLength) return;
  if (bytes[kCommandModelFirstOffset] != kModelIdFirst ||
      bytes[kCommandModelSecondOffset] != kModelIdSecond) {
    return;
  }
  const uint8_t command = bytes[kCommandCodeOffset];
  replyAddress.store(bytes[kCommandAddressOffset], std::memory_order_relaxed);
  replyValueHigh.store(bytes[kCommandValueHighOffset], std::memory_order_relaxed);
  replyValueLow.store(bytes[kCommandValueLowOffset], std::memory_order_relaxed);
  if (command >= kReplyChecksumFirst && command <= kReplyChecksumLast) {
    checksumNibbles[command - kReplyChecksumFirst].store(bytes[kCommandValueLowOffset],
                                                         std::memory_order_relaxed);
  }
  replyCommand.store(command, std::memory_order_release);
}

}  // namespace orsa::protocol
