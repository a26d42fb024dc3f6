#include "app/ORSAFirmwareUpdaterApp.h"

#include "app/DeviceLocks.h"
#include "engine/UpdateEngine.h"
#include "platform/Resources.h"
#include "resources/StringTable.h"

namespace orsa {

CORSAFirmwareUpdaterApp::CORSAFirmwareUpdaterApp() {
  GetUpdateEngine();
}

CORSAFirmwareUpdaterApp::~CORSAFirmwareUpdaterApp() = default;

std::wstring CORSAFirmwareUpdaterApp::Title() {
  return platform::LoadString(resources::kApplicationTitle);
}

bool CORSAFirmwareUpdaterApp::InitInstance(const std::function<void()>& runWindow) {
  if (singleInstance_) {
    instanceLock_ = std::make_unique<platform::SingleInstanceLock>(Title());
    if (instanceLock_->AlreadyExisted()) return false;
  }
  if (claimDevices_) ClaimDevicesByLock();
  runWindow();
  return true;
}

int CORSAFirmwareUpdaterApp::ExitInstance() {
  instanceLock_.reset();
  SetDeviceClaim(nullptr);
  return 0;
}

}  // namespace orsa
