#pragma once
// The messages that reach the updater window: those the workers post to it, and those it posts to
// itself to drive its own state machine. Numbers relative to the platform's first user message.

#include <cstdint>

#include "platform/Window.h"

namespace orsa {

inline constexpr uint32_t UM_NOTIFY = platform::kWmUser + 1;  // wparam NotifyKind, lparam value
inline constexpr uint32_t UM_CONNECT_RESULT = platform::kWmUser + 2;  // wparam 1 found, 0 not
inline constexpr uint32_t UM_UPDATE_RESULT = platform::kWmUser + 3;   // wparam 1 done, 0 failed
inline constexpr uint32_t UM_START = platform::kWmUser + 4;
inline constexpr uint32_t UM_CONNECT = platform::kWmUser + 5;
inline constexpr uint32_t UM_READY = platform::kWmUser + 6;
inline constexpr uint32_t UM_UPDATE = platform::kWmUser + 7;
inline constexpr uint32_t UM_COMPLETED = platform::kWmUser + 8;
inline constexpr uint32_t UM_CLOSE = platform::kWmUser + 9;
inline constexpr uint32_t UM_UNSUPPORTED = platform::kWmUser + 10;
// From the up-to-date check of a fresh connection: wparam 1 up to date, 0 not; lparam the error
// code it ended in, 0 when none.
inline constexpr uint32_t UM_UP_TO_DATE_RESULT = platform::kWmUser + 11;
// The range of the messages above, for a front end that tells them from its toolkit's own.
inline constexpr uint32_t kFirstUpdaterMessage = UM_NOTIFY;
inline constexpr uint32_t kLastUpdaterMessage = UM_UP_TO_DATE_RESULT;

// What a UM_NOTIFY carries. The worker waits for the window only at Error and Information.
enum NotifyKind : uint32_t {
  kNotifyError = 0,
  kNotifyInformation = 1,
  kNotifyPhase = 2,
  kNotifyComponentProgress = 3,
  kNotifyCurrentComponent = 4,
  kNotifyInstalledVersion = 5,
  kNotifyOverallPercent = 6,
  kNotifyRemainingTime = 7,
};

}  // namespace orsa
