#pragma once
// The command line of the window program, the same in its Qt and its Windows build:
//
//   orsa-updater                 the device on the system's MIDI ports
//   orsa-updater --simulate[=N]  a built-in simulated device of model N (1 or 2, default 2)
//   --device N|NAME              the unit to work on when several are connected
//   --measure-startup            prints the time from start to the first drawn window, then closes

#include <memory>
#include <optional>

#include "app/BuiltInDevice.h"
#include "app/ORSAFirmwareUpdaterApp.h"
#include "midi/DeviceChoice.h"

// CLI11 itself only where the command line is built: it is slow to compile.
namespace CLI {
class App;
}  // namespace CLI

namespace orsa {

// The exit status after a command line that could not be used, as orsa-updater-cli's; --help ends
// with 0.
inline constexpr int kWindowUsageStatus = 2;

struct WindowOptions {
  int simulatedModel = 0;  // 0: the system's MIDI ports
  bool measureStartup = false;
  std::optional<DeviceChoice> device;  // none: the first unit listed
};

// Fills `cli` with the program's description and options, parsed into `options`.
void AddWindowOptions(CLI::App& cli, WindowOptions& options);

// The simulated device asked for, installed as the MIDI driver; or null, with the system's MIDI
// installed, which says on standard error why it cannot serve. Keep the device until the window
// has ended, then install another driver before releasing it.
std::unique_ptr<BuiltInDevice> StartSimulatedDevice(const WindowOptions& options);

// Aims the search at the unit chosen, and leaves the simulated device, the process's own,
// unclaimed. Before the application object's InitInstance.
void ApplyDeviceOptions(const WindowOptions& options, CORSAFirmwareUpdaterApp& app);

}  // namespace orsa
