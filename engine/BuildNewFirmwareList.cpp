#include "engine/ErrorCodes.h"
#include "engine/FirmwareImageTable.h"
#include "engine/UpdateEngine.h"
#include "platform/GenericException.h"

namespace orsa {

void CUpdateEngine::BuildNewFirmwareList() {
  CFirmwareImageTable& table = FirmwareImageTable();
  if (!table.LoadImages(protocol.ConnectedModel())) Raise(error::kFirmwareLoad);
  // Highest kind first, like the installed-firmware list, so one component's records stand at the
  // same position in both.
  newFirmwareList.clear();
  const int32_t count = protocol.ConnectedComponents();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t kind = count - 1 - i;
    if (kind < kComponentMain || kind >= kComponentKinds) continue;
    const FirmwareImage* image = table.FindImage(kind);
    newFirmwareList.push_back({kind, image != nullptr ? image->version : 0,
                               image != nullptr ? image->checksum : uint16_t{0}});
  }
}

}  // namespace orsa
