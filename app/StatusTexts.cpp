#include "app/StatusTexts.h"

#include <cwchar>

#include "engine/FirmwareImageTable.h"
#include "platform/Resources.h"

namespace orsa {
namespace {

// Both values stand for a version that is not known.
constexpr int32_t kUnknownVersionZero = 0;
constexpr int32_t kUnknownVersionAllOnes = 0x3FFF;

constexpr int32_t kMillisPerSecond = 1000;
constexpr int32_t kMillisPerMinute = 60 * kMillisPerSecond;
constexpr int32_t kMillisPerHour = 60 * kMillisPerMinute;

template <typename... Args>
std::wstring Format(const wchar_t* format, Args... args) {
  wchar_t buffer[64];
  int n = std::swprintf(buffer, sizeof buffer / sizeof buffer[0], format, args...);
  return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

std::wstring LabelledTime(uint32_t label, int32_t milliseconds) {
  return platform::LoadString(label) + L": " + TimeText(milliseconds);
}

}  // namespace

bool VersionKnown(int32_t version) {
  return version != kUnknownVersionZero && version != kUnknownVersionAllOnes;
}

std::wstring VersionText(int32_t version) {
  std::wstring text = platform::LoadString(kTextVersionPrefix);
  if (!VersionKnown(version)) return text + platform::LoadString(kTextNoVersion);
  // Single precision, as the device's tools have always shown it; exact for every 16-bit value.
  float quotient = static_cast<float>(version) / 100.0f;
  return text + Format(L"%03.2lf", static_cast<double>(quotient));
}

std::wstring VersionLine(int32_t kind, int32_t installedVersion) {
  static constexpr uint32_t kLabels[] = {kTextMainLabel, kTextDspLabel, kTextSubLabel};
  std::wstring label = (kind >= 0 && kind < 3) ? platform::LoadString(kLabels[kind]) : L"";
  const FirmwareImage* image = FirmwareImageTable().FindImage(kind);
  int32_t embedded = image != nullptr ? image->version : 0;
  return label + VersionText(installedVersion) + platform::LoadString(kTextArrow) +
         VersionText(embedded);
}

std::wstring TimeText(int32_t milliseconds) {
  int32_t hours = milliseconds / 1000 / 60 / 60;
  int32_t rest = milliseconds - hours * kMillisPerHour;
  int32_t minutes = rest / 1000 / 60;
  int32_t seconds = (rest - minutes * kMillisPerMinute) / 1000;
  if (milliseconds < kMillisPerHour) return Format(L"%d:%02d", minutes, seconds);
  return Format(L"%d:%02d:%02d", hours, minutes, seconds);
}

std::wstring ElapsedText(int32_t elapsedMilliseconds) {
  return LabelledTime(kTextElapsed, elapsedMilliseconds);
}

std::wstring PercentText(int32_t percent) {
  return Format(L"%d%%", percent);
}

std::optional<std::wstring> RemainingText(int32_t remainingMilliseconds) {
  if (remainingMilliseconds == kNoRemainingTime) return std::nullopt;
  return LabelledTime(kTextRemaining, remainingMilliseconds);
}

}  // namespace orsa
