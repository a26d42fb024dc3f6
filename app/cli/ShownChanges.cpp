#include "app/cli/ShownChanges.h"

#include "app/StatusTexts.h"
#include "engine/WindowMessages.h"

namespace orsa::cli {

bool ShownChanges::Take(uint32_t kind, int32_t value) {
  std::optional<std::wstring> shown;
  switch (kind) {
    case kNotifyRemainingTime:
      shown = RemainingText(value);
      break;
    case kNotifyOverallPercent:
    case kNotifyComponentProgress:
      shown = std::to_wstring(value);
      break;
    default:
      return true;
  }
  const auto last = shown_.find(kind);
  if (last != shown_.end() && last->second == shown) return false;
  shown_[kind] = std::move(shown);
  return true;
}

}  // namespace orsa::cli
