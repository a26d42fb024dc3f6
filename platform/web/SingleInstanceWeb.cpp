// The single-instance lock in the browser. The page takes the browser's own lock of the
// application's name (Web Locks, app/web/page.js) before the updater starts, and starts nothing
// when another tab holds it; so within the updater the lock is always this instance's.

#include "platform/SingleInstance.h"

namespace orsa::platform {

SingleInstanceLock::SingleInstanceLock(const std::wstring&) : acquired_(true) {}

SingleInstanceLock::~SingleInstanceLock() {
  // No descriptor stands behind the browser's lock.
  static_cast<void>(fd_);
}

}  // namespace orsa::platform
