#include "app/ORSAFirmwareUpdaterApp.h"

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
  instanceLock_ = std::make_unique<platform::SingleInstanceLock>(Title());
  if (instanceLock_->AlreadyExisted()) return false;
  runWindow();
  return true;
}

int CORSAFirmwareUpdaterApp::ExitInstance() {
  instanceLock_.reset();
  return 0;
}

}  // namespace orsa
