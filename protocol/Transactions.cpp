#include "platform/GenericException.h"
#include "protocol/DeviceProtocol.h"
#include "protocol/PollingWait.h"

namespace orsa::protocol {

void CDeviceProtocol::ForgetDevice() {
  componentCount.store(0, std::memory_order_relaxed);
  ForgetModel();
}

bool CDeviceProtocol::WaitForReply(uint8_t address, uint8_t command, bool valueHighMustBeZero,
                                   platform::Millis limit) {
  return PollUntil(
      progress_, limit,
      [&] {
        const uint8_t received = replyCommand.load(std::memory_order_acquire);
        if (received == kNoReply || received != command) return false;
        if (replyAddress.load(std::memory_order_relaxed) != address) return false;
        return !valueHighMustBeZero || replyValueHigh.load(std::memory_order_relaxed) == 0;
      },
      cancelWaits_.load());
}

void CDeviceProtocol::AwaitReply(const Transaction& transaction, int32_t kind) {
  if (!WaitForReply(ComponentAddress(kind), transaction.reply, transaction.valueHighMustBeZero,
                    transaction.limit)) {
    Raise(transaction.error);
  }
}

bool CDeviceProtocol::Exchange(const Transaction& transaction, int32_t kind, uint8_t value) {
  // Reset before the request, so that an answer that comes at once is not wiped.
  ResetReply();
  SendCommand(ComponentAddress(kind), transaction.request, value);
  if (RebootsMain(kind, transaction.request, value)) return false;
  AwaitReply(transaction, kind);
  return true;
}

bool CDeviceProtocol::WaitForHeartbeat() {
  return PollUntil(
      progress_, kHeartbeatWaitMillis,
      [&] { return modelCharacter.load(std::memory_order_acquire) != kNoModel; },
      cancelWaits_.load());
}

void CDeviceProtocol::RequestHeartbeat() {
  ForgetModel();
  SendCommand(kAddressMain, kCommandHeartbeat, 0);
  if (!WaitForHeartbeat()) Raise(error::kNoHeartbeat);
}

void CDeviceProtocol::HeartbeatHandshake() {
  if (!WaitForHeartbeat()) RequestHeartbeat();
  SendCommand(kAddressDsp, kCommandHeartbeatFollowUp, 0);
}

void CDeviceProtocol::ReadInstalledVersions(std::vector<ComponentVersion>& installed) {
  installed.clear();
  const int32_t count = componentCount.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t kind = count - 1 - i;
    if (kind < 0 || kind >= kComponentKinds) continue;
    int32_t version = 0;
    RequestVersion(kind, version);
    installed.push_back({kind, version, 0});
  }
}

void CDeviceProtocol::RequestVersion(int32_t kind, int32_t& version) {
  Exchange(kVersionTransaction, kind, 0);
  version = (replyValueHigh.load(std::memory_order_relaxed) & kDataMask) * 128 +
            (ReplyValueLow() & kDataMask);
}

void CDeviceProtocol::RequestMode(int32_t kind, uint8_t value, int32_t& mode) {
  if (Exchange(kModeTransaction, kind, value)) mode = ReplyValueLow();
}

void CDeviceProtocol::RequestRestart(int32_t kind, int32_t& mode) {
  if (Exchange(kRestartTransaction, kind, 0)) mode = ReplyValueLow();
}

void CDeviceProtocol::WaitForModeReport(int32_t kind, int32_t& mode) {
  AwaitReply(kRestartTransaction, kind);
  mode = ReplyValueLow();
}

void CDeviceProtocol::RequestFirmwareDeletion(int32_t kind, int32_t& result) {
  Exchange(kDeletionTransaction, kind, 0);
  result = ReplyValueLow();
}

void CDeviceProtocol::RequestChecksumConfirmation(int32_t kind, int32_t& result) {
  Exchange(kChecksumConfirmationTransaction, kind, 0);
  result = ReplyValueLow();
}

void CDeviceProtocol::RequestChecksum(int32_t kind, std::array<uint8_t, 4>& nibbles) {
  Exchange(kChecksumTransaction, kind, 0);
  for (size_t i = 0; i < nibbles.size(); ++i) {
    nibbles[i] = checksumNibbles[nibbles.size() - 1 - i].load(std::memory_order_relaxed);
  }
}

}  // namespace orsa::protocol
