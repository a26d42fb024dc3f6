#pragma once
// One updater per unit: the device claim of both programs takes the lock of each unit the process
// is about to open (platform/DeviceLock.h), so that a unit another updater is working on is
// refused with error 1020 before a single message is sent to it.

#include <optional>
#include <string>

#include "midi/DeviceChoice.h"

namespace orsa {

// Installs the claim (SetDeviceClaim). A unit this process holds already is granted again; taking
// another unit's lock releases the one held before; the last lock taken is held until the process
// ends, however it ends.
void ClaimDevicesByLock();

// The unit last refused because another updater holds it, or because its lock could not be
// taken at all.
std::optional<DevicePortPair> DeviceRefusedAsInUse();
// Why that unit's lock could not be taken (naming the lock's path and the system's reason);
// empty when another updater holds it.
std::string DeviceLockFailure();

}  // namespace orsa
