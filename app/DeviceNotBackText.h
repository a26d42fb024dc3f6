#pragma once
// What the user is told when a device that restarted during an update has not come back: the
// terminal says it when its wait runs out, the window when it asks whether to stop waiting.

namespace orsa {

inline constexpr wchar_t kDeviceNotBackText[] =
    L"The device did not come back from its restart in time. It may be left in update mode; "
    L"running the updater again completes the update.";
inline constexpr wchar_t kStopWaitingQuestion[] = L"Stop waiting for the device?";

}  // namespace orsa
