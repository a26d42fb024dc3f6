/*
 * Looks up texts and images linked into the program. Only the binary lookup can be redirected,
 * through one atomic pointer that is null while the linked images apply.
 */
#include "platform/Resources.h"

#include <atomic>

#include "resources/FirmwareImages.h"
#include "resources/StringTable.h"

namespace orsa::platform {
namespace {
std::atomic<IBinaryResources*> overrideSource{nullptr};
}  // namespace

std::wstring LoadString(uint32_t id) {
  const wchar_t* text = resources::FindString(id);
  return text != nullptr ? std::wstring(text) : std::wstring();
}

std::span<const uint8_t> FindBinaryResource(uint16_t id) {
  IBinaryResources* source = overrideSource.load(std::memory_order_acquire);
  return source != nullptr ? source->Find(id) : resources::FirmwareImage(id);
}

// The exchange installs the new source and remembers the old one in a single step; nested guards
// must end in reverse order.
ScopedBinaryResources::ScopedBinaryResources(IBinaryResources& source)
    : previous_(overrideSource.exchange(&source)) {}

ScopedBinaryResources::~ScopedBinaryResources() {
  overrideSource.store(previous_);
}

}  // namespace orsa::platform
