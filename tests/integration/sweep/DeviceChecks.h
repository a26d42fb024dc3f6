#pragma once
// What a session must leave on the device, each broken promise one line in `problems`.

#include <string>
#include <vector>

#include "devsim/DeviceModel.h"

namespace orsa::testing::sweep {

// Every block holds this model's image or erased bytes: nothing of another model's firmware.
void CheckBlocks(devsim::DeviceModel& device, char model, std::vector<std::string>& problems);
// Every component the device has erased holds its whole image again, and reports its version.
void CheckRewritten(devsim::DeviceModel& device, char model, std::vector<std::string>& problems);
// An update has completed: each component runs normally with the image's version and checksum.
void CheckFinal(devsim::DeviceModel& device, char model, std::vector<std::string>& problems);

// What the device's next session depends on, as text: whether the device is on and, for each
// component, its mode and version, whether it has been erased and whether it holds its whole
// image. How far a write got before it stopped is not part of it: the next session erases again.
std::string EndState(devsim::DeviceModel& device, char model);

}  // namespace orsa::testing::sweep
