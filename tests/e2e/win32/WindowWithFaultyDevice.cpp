// The native updater window with a simulated device that shows faults, for the window tests
// under Wine:
//
//   orsa-updater-with-faulty-device.exe [--silence COMPONENT:KIND[:TIMES]]...

#include <optional>

#include "app/ORSAFirmwareUpdaterApp.h"
#include "app/win32/RunUpdaterDialog.h"
#include "app/win32/UpdaterWindow.h"
#include "tests/common/devsim/FaultyDevice.h"

int main(int argc, char** argv) {
  const std::optional<orsa::devsim::DeviceConfig> config =
      orsa::testing::FaultyDevice::ConfigFrom(argc, argv);
  if (!config) return 2;
  orsa::testing::FaultyDevice device(*config);
  orsa::CORSAFirmwareUpdaterApp app;
  app.UseOwnDevice();
  app.AllowOtherInstances();
  app.InitInstance([] {
    orsa::win32::UpdaterWindow window;
    orsa::win32::RunUpdaterDialog(window);
  });
  app.ExitInstance();
  return 0;
}
