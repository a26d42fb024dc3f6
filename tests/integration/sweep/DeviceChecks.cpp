#include "tests/integration/sweep/DeviceChecks.h"

#include <algorithm>

#include "devsim/ComponentLayout.h"
#include "tests/integration/sweep/SweepWorld.h"

namespace orsa::testing::sweep {
namespace {

using devsim::Component;

constexpr uint8_t kErasedByte = 0xFF;

// Whether the component's flash holds the whole of this model's image for it.
bool HoldsImage(devsim::DeviceModel& device, char model, int kind) {
  const auto component = static_cast<Component>(kind);
  const FirmwareImage* image = ImagesOf(model).FindImage(kind);
  const std::vector<uint8_t> flash = device.Flash(component);
  const size_t size = devsim::Layout(component).imageSize;
  return image != nullptr && flash.size() >= size && image->bytes.size() >= size &&
         std::equal(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(size),
                    image->bytes.begin());
}

}  // namespace

// Blocks of the device's flash that hold neither this model's image nor erased bytes.
void CheckBlocks(devsim::DeviceModel& device, char model, std::vector<std::string>& problems) {
  for (int k = 0; k < devsim::ComponentCountOfModel(model); ++k) {
    const auto component = static_cast<Component>(k);
    const std::vector<uint8_t> flash = device.Flash(component);
    const FirmwareImage* image = ImagesOf(model).FindImage(k);
    if (flash.empty() || image == nullptr) continue;
    for (uint32_t block = 0; block < devsim::BlockCount(component); ++block) {
      const size_t first = static_cast<size_t>(block) * devsim::kBlockSize;
      const size_t last = std::min<size_t>(first + devsim::BlockLength(component, block),
                                           std::min(flash.size(), image->bytes.size()));
      if (first >= last) break;
      const auto from = flash.begin() + static_cast<std::ptrdiff_t>(first);
      const auto to = flash.begin() + static_cast<std::ptrdiff_t>(last);
      const bool own =
          std::equal(from, to, image->bytes.begin() + static_cast<std::ptrdiff_t>(first));
      const bool erased = std::all_of(from, to, [](uint8_t b) { return b == kErasedByte; });
      if (!own && !erased) {
        problems.push_back("component " + std::to_string(k) + " block " + std::to_string(block) +
                           " holds bytes of no image of this model");
        break;
      }
    }
  }
}

// Every component the device has erased holds its whole image again, and reports it.
void CheckRewritten(devsim::DeviceModel& device, char model, std::vector<std::string>& problems) {
  for (int k = 0; k < devsim::ComponentCountOfModel(model); ++k) {
    const auto component = static_cast<Component>(k);
    const FirmwareImage* image = ImagesOf(model).FindImage(k);
    if (device.Counters(component).erases == 0 || image == nullptr) continue;
    if (!HoldsImage(device, model, k))
      problems.push_back("component " + std::to_string(k) + " does not hold its image");
    if (device.InstalledVersion(component) != image->version)
      problems.push_back("component " + std::to_string(k) + " reports version " +
                         std::to_string(device.InstalledVersion(component)));
  }
}

void CheckFinal(devsim::DeviceModel& device, char model, std::vector<std::string>& problems) {
  CheckRewritten(device, model, problems);
  for (int k = 0; k < devsim::ComponentCountOfModel(model); ++k) {
    const auto component = static_cast<Component>(k);
    const FirmwareImage* image = ImagesOf(model).FindImage(k);
    if (image == nullptr) continue;
    if (device.Mode(component) != devsim::kModeNormal)
      problems.push_back("component " + std::to_string(k) + " left in mode " +
                         std::to_string(device.Mode(component)));
    if (device.InstalledVersion(component) != image->version)
      problems.push_back("component " + std::to_string(k) + " still at version " +
                         std::to_string(device.InstalledVersion(component)));
    if (device.Counters(component).erases > 0 &&
        device.InstalledChecksum(component) != image->checksum)
      problems.push_back("component " + std::to_string(k) + " checksum " +
                         std::to_string(device.InstalledChecksum(component)));
  }
}

std::string EndState(devsim::DeviceModel& device, char model) {
  std::string state = device.Online() ? " on" : " off";
  for (int k = 0; k < devsim::kMaxComponents; ++k) {
    const auto component = static_cast<Component>(k);
    const bool whole = HoldsImage(device, model, k);
    state += " " + std::to_string(device.Mode(component)) + "/" +
             std::to_string(device.InstalledVersion(component)) + "/" +
             std::to_string(device.Counters(component).erases > 0) + "/" + std::to_string(whole);
  }
  return state;
}

}  // namespace orsa::testing::sweep
