#pragma once
// The errors the device protocol raises: an answer that did not come in time, and a block that
// could not be sent.

#include <cstdint>

#include "midi/ErrorCodes.h"

namespace orsa::error {

inline constexpr int32_t kNoHeartbeat = 1001;
inline constexpr int32_t kNoVersionReply = 1002;
inline constexpr int32_t kNoModeReply = 1003;
inline constexpr int32_t kNoModeReport = 1004;
inline constexpr int32_t kNoDeletionReply = 1005;
inline constexpr int32_t kNoBulkDumpReply = 1006;
inline constexpr int32_t kNoChecksumConfirmationReply = 1007;
inline constexpr int32_t kNoChecksumReply = 1008;
inline constexpr int32_t kMidiSend = 1013;

}  // namespace orsa::error
