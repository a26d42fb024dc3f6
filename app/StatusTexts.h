#pragma once
// The computed texts of the updater window: version lines, elapsed and remaining times and the
// overall percentage. Fixed words come from the string table.

#include <cstdint>
#include <optional>
#include <string>

namespace orsa {

// False for 0 and 0x3FFF, which stand for a version that is not known.
bool VersionKnown(int32_t version);
// "v" and the version divided by 100 with two decimals; "v?.??" for a version not known.
std::wstring VersionText(int32_t version);
// Label of the kind, installed version, arrow, and the version of the kind's embedded image.
std::wstring VersionLine(int32_t kind, int32_t installedVersion);
// "m:ss" below an hour, "h:mm:ss" from an hour on.
std::wstring TimeText(int32_t milliseconds);

// The label texts the window's timer refreshes.
std::wstring ElapsedText(int32_t elapsedMilliseconds);
std::wstring PercentText(int32_t percent);
// None while no estimate has arrived (remaining time -1): the label is left as it is.
std::optional<std::wstring> RemainingText(int32_t remainingMilliseconds);

// String-table numbers of the texts above.
inline constexpr uint32_t kTextMainLabel = 172;
inline constexpr uint32_t kTextDspLabel = 173;
inline constexpr uint32_t kTextSubLabel = 174;
inline constexpr uint32_t kTextArrow = 175;
inline constexpr uint32_t kTextVersionPrefix = 176;
inline constexpr uint32_t kTextNoVersion = 177;
inline constexpr uint32_t kTextElapsed = 182;
inline constexpr uint32_t kTextRemaining = 183;

// The remaining time before the first estimate.
inline constexpr int32_t kNoRemainingTime = -1;

}  // namespace orsa
