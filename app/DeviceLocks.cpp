#include "app/DeviceLocks.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/DeviceLock.h"

namespace orsa {
namespace {

struct HeldLock {
  std::mutex mutex;
  std::wstring identity;
  std::unique_ptr<platform::DeviceLock> lock;
  std::optional<DevicePortPair> refused;
  std::string refusedWhy;  // empty when held elsewhere
};

// Never destroyed: the lock is let go when the process ends, after the MIDI clients are closed.
HeldLock& Held() {
  static HeldLock* const held = new HeldLock();
  return *held;
}

// The full names tell apart units whose listed names are equal.
std::wstring Identity(const DevicePortPair& pair) {
  return pair.inputFullName + L'\n' + pair.outputFullName;
}

bool Claim(const DevicePortPair& pair) {
  HeldLock& held = Held();
  const std::wstring identity = Identity(pair);
  std::lock_guard guard(held.mutex);
  if (held.lock && held.identity == identity) return true;
  auto lock = std::make_unique<platform::DeviceLock>(identity);
  // A lock that cannot be taken does not make the unit free: another updater may be on it.
  if (lock->HeldElsewhere() || !lock->Failure().empty()) {
    held.refused = pair;
    held.refusedWhy = lock->Failure();
    return false;
  }
  held.lock = std::move(lock);
  held.identity = identity;
  return true;
}

}  // namespace

void ClaimDevicesByLock() {
  SetDeviceClaim(&Claim);
}

std::optional<DevicePortPair> DeviceRefusedAsInUse() {
  HeldLock& held = Held();
  std::lock_guard guard(held.mutex);
  return held.refused;
}

std::string DeviceLockFailure() {
  HeldLock& held = Held();
  std::lock_guard guard(held.mutex);
  return held.refusedWhy;
}

}  // namespace orsa
