// The Qt updater window with a simulated device that shows faults, for driving the window as a
// person would on a private X server:
//
//   orsa-updater-with-faulty-device [--silence COMPONENT:KIND[:TIMES]]...
//
// The device is model '2' at the fast pace, on the in-process bus, answering in real time; it
// sends a heartbeat every second, as orsa-devsim does, so that a connection takes about a second.

#include <QApplication>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "app/ORSAFirmwareUpdaterApp.h"
#include "app/qt/RunUpdaterDialog.h"
#include "app/qt/UpdaterWindow.h"
#include "devsim/FaultText.h"
#include "devsim/SimulatedDevice.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace {

constexpr orsa::platform::Millis kHeartbeatPeriodMillis = 1000;

}  // namespace

int main(int argc, char** argv) {
  orsa::devsim::DeviceConfig config;
  config.profile = orsa::devsim::TimingProfile::Fast();
  config.heartbeatPeriod = kHeartbeatPeriodMillis;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument != "--silence" || i + 1 == argc) {
      std::fprintf(stderr, "usage: %s [--silence COMPONENT:KIND[:TIMES]]...\n", argv[0]);
      return 2;
    }
    try {
      config.faults.silences.push_back(orsa::devsim::ParseSilence(argv[++i]));
    } catch (const std::invalid_argument& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 2;
    }
  }

  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  orsa::platform::RealTimeDispatcher dispatcher;
  orsa::platform::midi::VirtualBus bus{dispatcher};
  orsa::devsim::SimulatedDevice device(bus, config);
  device.PowerOn();
  orsa::platform::midi::SetDriver(bus.CreateDriver());

  orsa::CORSAFirmwareUpdaterApp app;
  app.UseOwnDevice();
  app.AllowOtherInstances();
  app.InitInstance([] {
    orsa::qt::UpdaterWindow window;
    orsa::qt::RunUpdaterDialog(window);
  });
  app.ExitInstance();
  orsa::platform::midi::SetDriver(nullptr);
  return 0;
}
