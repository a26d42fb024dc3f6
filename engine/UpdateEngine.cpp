#include "engine/UpdateEngine.h"

#include <mutex>

#include "engine/ErrorCodes.h"
#include "engine/FirmwareImageTable.h"
#include "midi/DeviceDiscovery.h"
#include "midi/MidiPortManager.h"
#include "platform/GenericException.h"
#include "protocol/BulkDump.h"
#include "resources/FirmwareLayout.h"

namespace orsa {
namespace {

// A component is written as its whole image: whole blocks, then the rest in one shorter block
// (Main and Sub: 2486 blocks and 384 bytes; DSP: 292 blocks and 256 bytes).
constexpr int32_t kLargeImageSize = static_cast<int32_t>(resources::kWordImageSize);
constexpr int32_t kDspImageSize = static_cast<int32_t>(resources::kDspImageSize);
constexpr int32_t kBlockSize = static_cast<int32_t>(protocol::kMaxBlockData);
constexpr int32_t kLargeImageBlocks = kLargeImageSize / kBlockSize;
constexpr int32_t kDspImageBlocks = kDspImageSize / kBlockSize;
constexpr ComponentDescriptor kMainDescriptor{kLargeImageSize, kLargeImageBlocks,
                                              protocol::TagValue("MSTR")};
constexpr ComponentDescriptor kDspDescriptor{kDspImageSize, kDspImageBlocks,
                                             protocol::TagValue("DSPF")};
constexpr ComponentDescriptor kSubDescriptor{kLargeImageSize, kLargeImageBlocks,
                                             protocol::TagValue("SLAV")};

std::mutex engineMutex;
CUpdateEngine* engine = nullptr;

}  // namespace

CUpdateEngine::CUpdateEngine()
    : descriptorTable{{{kMainDescriptor, kDspDescriptor, ComponentDescriptor{}},
                       {kMainDescriptor, kDspDescriptor, kSubDescriptor}}} {}

bool CUpdateEngine::FindAndOpenDevice() {
  return ::orsa::FindAndOpenDevice(&protocol::CDeviceProtocol::RouteIncomingMessage, &protocol);
}

void CUpdateEngine::StartInputPort(uint32_t deviceId) {
  MidiPortManager().StartInputPort(deviceId, &protocol::CDeviceProtocol::RouteIncomingMessage,
                                   &protocol);
}

void CUpdateEngine::SendFirmwareBlock() {
  if (currentDescriptor == nullptr) Raise(error::kFirmwareInfo);
  protocol.componentTag = currentDescriptor->tag;
  protocol.SendFirmwareBlock();
}

void CUpdateEngine::WaitBlockAcknowledge(uint8_t& value) {
  protocol.WaitBlockAcknowledge(value);
}

void CUpdateEngine::Cancel() {
  cancelFlag.store(true);
  platform::Clock().Wake();
}

CUpdateEngine& GetUpdateEngine() {
  std::lock_guard lock(engineMutex);
  if (engine == nullptr) {
    CreateMidiPortManager();
    engine = new CUpdateEngine();
  }
  return *engine;
}

void DestroyUpdateEngine() {
  DestroyFirmwareImageTable();
  CUpdateEngine* destroyed = nullptr;
  {
    std::lock_guard lock(engineMutex);
    if (engine == nullptr) return;
    destroyed = engine;
    engine = nullptr;
  }
  // The input's handler writes into the engine on the MIDI callback thread: the ports close first.
  DestroyMidiPortManager();
  delete destroyed;
}

bool UpdateEngineExists() {
  std::lock_guard lock(engineMutex);
  return engine != nullptr;
}

}  // namespace orsa
