#include "platform/GenericException.h"
#include "protocol/DeviceProtocol.h"
#include "protocol/PollingWait.h"

namespace orsa::protocol {
namespace {

[[noreturn]] void Raise(int32_t code) {
  throw CGenericException(code, 0);
}

}  // namespace

bool CDeviceProtocol::WaitForReply(uint8_t address, uint8_t command, bool valueHighMustBeZero,
                                   int32_t limit) {
  return PollUntil(progress_, limit, [&] {
    const uint8_t received = replyCommand.load(std::memory_order_acquire);
    if (received == kNoReply || received != command) return false;
    if (replyAddress.load(std::memory_order_relaxed) != address) return false;
    return !valueHighMustBeZero || replyValueHigh.load(std::memory_order_relaxed) == 0;
  });
}

bool CDeviceProtocol::WaitForHeartbeat() {
  return PollUntil(progress_, kHeartbeatWaitMillis,
                   [&] { return modelCharacter.load(std::memory_order_acquire) != kNoModel; });
}

void CDeviceProtocol::HeartbeatHandshake() {
  if (!WaitForHeartbeat()) {
    modelCharacter.store(kNoModel, std::memory_order_release);
    SendCommand(kAddressMain, kCommandHeartbeat, 0);
    if (!WaitForHeartbeat()) Raise(error::kNoHeartbeat);
  }
  SendCommand(kAddressDsp, kCommandHeartbeatFollowUp, 0);
}

void CDeviceProtocol::ReadInstalledVersions(std::vector<ComponentVersion>& installed) {
  installed.clear();
  const int32_t count = componentCount.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t kind = count - 1 - i;
    if (kind < 0 || kind > 2) continue;
    int32_t version = 0;
    RequestVersion(kind, version);
    installed.push_back({kind, version, 0});
  }
}

void CDeviceProtocol::RequestVersion(int32_t kind, int32_t& version) {
  const uint8_t address = ComponentAddress(kind);
  ResetReply();
  SendCommand(address, kCommandVersion, 0);
  if (!WaitForReply(address, kReplyVersion, false, kVersionWaitMillis)) {
    Raise(error::kNoVersionReply);
  }
  version = (replyValueHigh.load(std::memory_order_relaxed) & kDataMask) * 128 +
            (replyValueLow.load(std::memory_order_relaxed) & kDataMask);
}

void CDeviceProtocol::RequestMode(int32_t kind, uint8_t value, int32_t& mode) {
  const uint8_t address = ComponentAddress(kind);
  ResetReply();
  SendCommand(address, kCommandMode, value);
  // Main restarts into update mode at once and does not answer.
  if (address == kAddressMain && value == kModeChangeToUpdate) return;
  if (!WaitForReply(address, kReplyModeReport, true, kModeWaitMillis)) Raise(error::kNoModeReply);
  mode = replyValueLow.load(std::memory_order_relaxed);
}

void CDeviceProtocol::WaitForModeReport(int32_t kind, int32_t& mode) {
  if (!WaitForReply(ComponentAddress(kind), kReplyModeReport, true, kModeReportWaitMillis)) {
    Raise(error::kNoModeReport);
  }
  mode = replyValueLow.load(std::memory_order_relaxed);
}

void CDeviceProtocol::RequestFirmwareDeletion(int32_t kind, int32_t& result) {
  const uint8_t address = ComponentAddress(kind);
  ResetReply();
  SendCommand(address, kCommandFirmwareDeletion, 0);
  if (!WaitForReply(address, kReplyFirmwareDeletion, true, kDeletionWaitMillis)) {
    Raise(error::kNoDeletionReply);
  }
  result = replyValueLow.load(std::memory_order_relaxed);
}

void CDeviceProtocol::RequestChecksumConfirmation(int32_t kind, int32_t& result) {
  const uint8_t address = ComponentAddress(kind);
  ResetReply();
  SendCommand(address, kCommandChecksumConfirmation, 0);
  if (!WaitForReply(address, kReplyChecksumConfirmation, true, kChecksumConfirmationWaitMillis)) {
    Raise(error::kNoChecksumConfirmationReply);
  }
  result = replyValueLow.load(std::memory_order_relaxed);
}

void CDeviceProtocol::RequestChecksum(int32_t kind, std::array<uint8_t, 4>& nibbles) {
  const uint8_t address = ComponentAddress(kind);
  ResetReply();
  SendCommand(address, kCommandChecksum, 0);
  if (!WaitForReply(address, kReplyChecksumLast, true, kChecksumWaitMillis)) {
    Raise(error::kNoChecksumReply);
  }
  for (size_t i = 0; i < nibbles.size(); ++i) {
    nibbles[i] = checksumNibbles[nibbles.size() - 1 - i].load(std::memory_order_relaxed);
  }
}

}  // namespace orsa::protocol
