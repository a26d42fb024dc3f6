#pragma once
// One updater per unit: the device claim of both programs takes the lock of each unit the process
// is about to open (platform/DeviceLock.h), so that a unit another updater is working on is
// refused with error 1020 before a single message is sent to it.

#include <optional>

#include "midi/DeviceChoice.h"

namespace orsa {

// Installs the claim (SetDeviceClaim). A unit this process holds already is granted again; taking
// another unit's lock releases the one held before; the last lock taken is held until the process
// ends, however it ends.
void ClaimDevicesByLock();

// The unit last refused because another updater holds it.
std::optional<DevicePortPair> DeviceRefusedAsInUse();

}  // namespace orsa
