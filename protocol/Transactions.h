#pragma once
// The device's request/answer exchanges: the command each one sends, the reply that ends it, how
// long the updater waits for that reply and the error raised when it does not come.

#include <cstdint>

#include "platform/Clock.h"
#include "protocol/ComponentKind.h"
#include "protocol/ErrorCodes.h"
#include "protocol/MessageFormat.h"

namespace orsa::protocol {

struct Transaction {
  uint8_t request;
  uint8_t reply;
  // The reply counts only with value high 0 (every reply but the version's).
  bool valueHighMustBeZero;
  platform::Millis limit;
  int32_t error;
};

inline constexpr Transaction kVersionTransaction{kCommandVersion, kReplyVersion, false, 5000,
                                                 error::kNoVersionReply};
inline constexpr Transaction kModeTransaction{kCommandMode, kReplyModeReport, true, 10000,
                                              error::kNoModeReply};
// A restarted DSP or Sub reports its mode once it runs again.
inline constexpr Transaction kRestartTransaction{kCommandRestart, kReplyModeReport, true, 10000,
                                                 error::kNoModeReport};
inline constexpr Transaction kDeletionTransaction{kCommandFirmwareDeletion, kReplyFirmwareDeletion,
                                                  true, 30000, error::kNoDeletionReply};
inline constexpr Transaction kChecksumConfirmationTransaction{
    kCommandChecksumConfirmation, kReplyChecksumConfirmation, true, 5000,
    error::kNoChecksumConfirmationReply};
// The checksum comes as four replies, 0x62 to 0x65; the last one completes it.
inline constexpr Transaction kChecksumTransaction{kCommandChecksum, kReplyChecksumLast, true, 5000,
                                                  error::kNoChecksumReply};

// Main reboots at once on the requests that switch it into update mode or restart it, and takes
// the device's ports with it: nothing answers them.
constexpr bool RebootsMain(int32_t kind, uint8_t request, uint8_t value) {
  return kind == kComponentMain &&
         (request == kCommandRestart || (request == kCommandMode && value == kModeChangeToUpdate));
}

// The heartbeat requested from Main, and the acknowledgement of each firmware block.
inline constexpr platform::Millis kHeartbeatWaitMillis = 5000;
inline constexpr platform::Millis kBlockAcknowledgeWaitMillis = 10000;
inline constexpr uint16_t kMaxBlockResends = 3;

}  // namespace orsa::protocol
