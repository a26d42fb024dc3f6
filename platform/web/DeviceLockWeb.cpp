// A unit's lock in the browser. One updater runs per browser (the page's Web Lock), so a unit can
// only be held elsewhere by this same updater: the locks are kept here, by name.

#include <map>
#include <string>

#include "platform/DeviceLock.h"

namespace orsa::platform {
namespace {
// The name each held lock's handle stands for.
std::map<intptr_t, std::string> held;
intptr_t nextHandle = 1;
}  // namespace

DeviceLock::DeviceLock(const std::wstring& identity) {
  const std::string name = DeviceLockName(identity);
  for (const auto& [handle, heldName] : held) {
    if (heldName == name) {
      heldElsewhere_ = true;
      return;
    }
  }
  handle_ = nextHandle++;
  held.emplace(handle_, name);
}

DeviceLock::~DeviceLock() {
  held.erase(handle_);
}

}  // namespace orsa::platform
