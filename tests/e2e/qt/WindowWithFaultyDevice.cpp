// The Qt updater window with a simulated device that shows faults, for driving the window as a
// person would on a private X server:
//
//   orsa-updater-with-faulty-device [--silence COMPONENT:KIND[:TIMES]]...

#include <QApplication>
#include <optional>

#include "app/ORSAFirmwareUpdaterApp.h"
#include "app/qt/RunUpdaterDialog.h"
#include "app/qt/UpdaterWindow.h"
#include "tests/common/devsim/FaultyDevice.h"

int main(int argc, char** argv) {
  const std::optional<orsa::devsim::DeviceConfig> config =
      orsa::testing::FaultyDevice::ConfigFrom(argc, argv);
  if (!config) return 2;
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  orsa::testing::FaultyDevice device(*config);
  orsa::CORSAFirmwareUpdaterApp app;
  app.UseOwnDevice();
  app.AllowOtherInstances();
  app.InitInstance([] {
    orsa::qt::UpdaterWindow window;
    orsa::qt::RunUpdaterDialog(window);
  });
  app.ExitInstance();
  return 0;
}
