#include <algorithm>

#include "engine/ErrorCodes.h"
#include "engine/FirmwareImageTable.h"
#include "engine/NotifyWindow.h"
#include "engine/UpdateEngine.h"
#include "engine/UpdatePhase.h"
#include "engine/WindowMessages.h"
#include "platform/GenericException.h"
#include "protocol/BulkDump.h"
#include "protocol/ComponentKind.h"
#include "protocol/MessageFormat.h"

namespace orsa {
namespace {

constexpr int32_t kBlockSize = static_cast<int32_t>(protocol::kMaxBlockData);
constexpr int32_t kFullPercent = 100;
using protocol::kModeNormal;
using protocol::kModeUpdate;
// Preset results: a deletion that never writes its result counts as failed, a checksum
// confirmation as passed (its wait raises when no answer comes).
constexpr int32_t kDeletionUnanswered = -1;
constexpr int32_t kResultOk = 0;

ComponentVersion* FindRecord(std::vector<ComponentVersion>& list, int32_t kind) {
  const auto found = std::find_if(list.begin(), list.end(),
                                  [kind](const ComponentVersion& r) { return r.kind == kind; });
  return found == list.end() ? nullptr : &*found;
}

// The installed version of `kind` against the image's at the same position of the two lists; a
// component missing from either list cannot be shown to be up to date.
bool VersionDiffers(const std::vector<ComponentVersion>& installed,
                    const std::vector<ComponentVersion>& images, int32_t kind) {
  const auto found = std::find_if(installed.begin(), installed.end(),
                                  [kind](const ComponentVersion& r) { return r.kind == kind; });
  if (found == installed.end()) return true;
  const size_t position = static_cast<size_t>(found - installed.begin());
  if (position >= images.size()) return true;
  return found->version != images[position].version;
}

// Block n of `blocks` as a bar position, to the nearest whole percent, halves up.
int32_t BlockPercentage(int32_t n, int32_t blocks) {
  return static_cast<int32_t>((2LL * n * kFullPercent + blocks) / (2LL * blocks));
}

// (b3 & 0x0F) * 4096 + (b2 & 0x0F) * 256 + (b1 & 0x0F) * 16 + (b0 & 0x0F).
uint16_t AssembleChecksum(const std::array<uint8_t, 4>& nibbles) {
  uint16_t checksum = 0;
  for (size_t i = nibbles.size(); i-- > 0;) {
    checksum = static_cast<uint16_t>(checksum * 16 + (nibbles[i] & 0x0F));
  }
  return checksum;
}

}  // namespace

int32_t CUpdateEngine::ComponentsToVisit() const {
  return std::clamp(protocol.ConnectedComponents(), 0, kMaxComponents);
}

void CUpdateEngine::SelectComponents() {
  const int32_t count = ComponentsToVisit();
  for (int32_t kind = count - 1; kind >= 0; --kind) {
    if (kind == kComponentMain) {
      updateMarks[kind] = 1;
      continue;
    }
    int32_t mode = kModeNormal;
    protocol.RequestMode(kind, protocol::kModeConfirm, mode);
    // A component left in update mode by an interrupted run is rewritten whatever its version.
    if (mode == kModeUpdate || VersionDiffers(installedFirmwareList, newFirmwareList, kind)) {
      updateMarks[kind] = 1;
    }
  }
}

bool CUpdateEngine::IsUpToDate() {
  const int32_t count = ComponentsToVisit();
  for (int32_t kind = count - 1; kind >= 0; --kind) {
    int32_t mode = kModeNormal;
    protocol.RequestMode(kind, protocol::kModeConfirm, mode);
    if (mode == kModeUpdate) return false;
    if (VersionDiffers(installedFirmwareList, newFirmwareList, kind)) return false;
  }
  return true;
}

int32_t CUpdateEngine::SelectDescriptor(int32_t modelCharacter, int32_t kind) {
  currentDescriptor = nullptr;
  int32_t row = -1;
  int32_t components = 0;
  if (modelCharacter == protocol::kModelOne) {
    row = 0;
    components = protocol::kModelOneComponents;
  } else if (modelCharacter == protocol::kModelTwo) {
    row = 1;
    components = protocol::kModelTwoComponents;
  }
  if (row < 0 || kind < 0 || kind >= components) return 1;
  currentDescriptor = &descriptorTable[row][kind];
  return 0;
}

void CUpdateEngine::CheckLoadedModel() {
  // Main's switch into update mode brings a fresh heartbeat; a Main already in update mode does
  // not, and the model known from the connection may belong to a device since swapped.
  if (protocol.ConnectedModel() == protocol::kNoModel) protocol.RequestHeartbeat();
  const int32_t loaded = FirmwareImageTable().ModelCharacter();
  if (loaded == CFirmwareImageTable::kNoModel) Raise(error::kFirmwareInfo);
  if (loaded != protocol.ConnectedModel()) Raise(error::kModelUnmatched);
}

void CUpdateEngine::RewriteComponent(int32_t kind, platform::WindowHandle window) {
  NotifyWindow(kNotifyComponentProgress, 0, window);
  NotifyWindow(kNotifyCurrentComponent, kind, window);
  NotifyWindow(kNotifyPhase, kPhaseErasing, window);

  // Everything the write needs is checked before the component is erased.
  if (SelectDescriptor(protocol.ConnectedModel(), kind) != 0) {
    Raise(error::kFirmwareInfo);
  }
  const ComponentDescriptor descriptor = *currentDescriptor;
  const FirmwareImage* image = FirmwareImageTable().FindImage(kind);
  const ComponentVersion* expected = FindRecord(newFirmwareList, kind);
  if (image == nullptr || expected == nullptr ||
      image->bytes.size() < static_cast<size_t>(descriptor.imageSize)) {
    Raise(error::kFirmwareInfo);
  }

  int32_t result = kDeletionUnanswered;
  protocol.RequestFirmwareDeletion(kind, result);
  if (result != 0) Raise(error::kFirmwareDeletion);

  protocol.imageFirst = image->bytes.data();
  protocol.imageLast = image->bytes.data() + descriptor.imageSize - 1;
  NotifyWindow(kNotifyPhase, kPhaseWriting, window);
  progress.BeginWriting(kind, descriptor.blockCount);

  uint8_t acknowledge = 0;
  for (int32_t n = 0; n < descriptor.blockCount; ++n) {
    protocol.blockIndex = static_cast<uint16_t>(n);
    protocol.blockLength = static_cast<uint16_t>(kBlockSize);
    SendFirmwareBlock();
    const int32_t percentage = BlockPercentage(n, descriptor.blockCount);
    WaitBlockAcknowledge(acknowledge);
    if (acknowledge != 0) Raise(error::kFirmwareWriting);
    NotifyWindow(kNotifyComponentProgress, percentage, window);
    progress.Tick(kind, n);
  }
  const int32_t tail = descriptor.imageSize - descriptor.blockCount * kBlockSize;
  if (tail > 0) {
    protocol.blockIndex = static_cast<uint16_t>(descriptor.blockCount);
    protocol.blockLength = static_cast<uint16_t>(tail);
    SendFirmwareBlock();
    WaitBlockAcknowledge(acknowledge);
    if (acknowledge != 0) Raise(error::kFirmwareWriting);
    NotifyWindow(kNotifyComponentProgress, kFullPercent, window);
  }
  progress.EndPhase(kind);
  NotifyWindow(kNotifyPhase, kPhaseConfirming, window);

  int32_t version = 0;
  protocol.RequestVersion(kind, version);
  ComponentVersion* installed = FindRecord(installedFirmwareList, kind);
  if (installed != nullptr) installed->version = version;
  if (version != expected->version) Raise(error::kFirmwareVersion);
  NotifyWindow(kNotifyInstalledVersion, version, window);

  result = kResultOk;
  protocol.RequestChecksumConfirmation(kind, result);
  if (result != 0) Raise(error::kChecksumResult);

  std::array<uint8_t, 4> nibbles{};
  protocol.RequestChecksum(kind, nibbles);
  const uint16_t checksum = AssembleChecksum(nibbles);
  if (installed != nullptr) installed->checksum = checksum;
  // The device has confirmed its own check; a sum that still differs from the image's is shown,
  // and the run goes on.
  if (checksum != expected->checksum) {
    NotifyWindow(kNotifyInformation, information::kChecksumUnmatched, window);
  }
}

bool CUpdateEngine::RunUpdate(platform::WindowHandle window) {
  try {
    protocol.refusalRecord.fill(0);
    protocol.resendCounter = 0;
    // Which model is written is decided by a heartbeat of this run (see CheckLoadedModel).
    protocol.ForgetModel();

    SelectComponents();
    // Only the connected model's components are visited: a mark of a kind this model does not
    // have would never be written, and must not be counted as time still to come.
    const int32_t count = ComponentsToVisit();
    std::array<uint8_t, kMaxComponents> marksOfThisModel{};
    std::copy_n(updateMarks.begin(), count, marksOfThisModel.begin());
    progress.StartRun(marksOfThisModel, window);
    progress.BeginPreparing();
    for (int32_t kind = count - 1; kind >= 0; --kind) {
      if (updateMarks[kind] == 0) continue;
      NotifyWindow(kNotifyPhase, kPhaseRebooting, window);
      EnterUpdateMode(kind);
    }
    progress.EndPhase(-1);

    CheckLoadedModel();
    for (int32_t kind = 0; kind < count; ++kind) {
      if (updateMarks[kind] != 0) RewriteComponent(kind, window);
    }

    progress.BeginRestarting();
    RestartComponents(window);
    progress.EndPhase(-1);
    return true;
  } catch (const CGenericException& e) {
    NotifyWindow(kNotifyError, e.Code(), window);
  } catch (...) {
    NotifyWindow(kNotifyError, error::kUnexpected, window);
  }
  return false;
}

}  // namespace orsa
