#pragma once
// The errors the update engine raises when the device answers, but not as an update needs, or
// when the program cannot go on; with the protocol's codes, every code a front end shows.

#include <cstdint>

#include "protocol/ErrorCodes.h"

namespace orsa::error {

inline constexpr int32_t kChangeDeviceMode = 1009;
inline constexpr int32_t kFirmwareDeletion = 1010;
inline constexpr int32_t kFirmwareWriting = 1011;
inline constexpr int32_t kFirmwareInfo = 1012;
inline constexpr int32_t kFirmwareVersion = 1014;
inline constexpr int32_t kChecksumResult = 1015;
inline constexpr int32_t kModelUnmatched = 1016;
inline constexpr int32_t kUnexpected = 1017;
inline constexpr int32_t kInternal = 1018;
// Only where a front end bounds the search for a restarting device (the window never does).
inline constexpr int32_t kRestartedDeviceMissing = 1019;
inline constexpr int32_t kFirmwareLoad = -1000;

}  // namespace orsa::error

// Information codes, shown in an information box.
namespace orsa::information {
inline constexpr int32_t kChecksumUnmatched = 2000;
}  // namespace orsa::information
