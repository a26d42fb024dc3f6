#pragma once
// The command line of the window program, the same in its Qt and its Windows build:
//
//   orsa-updater                 the device on the system's MIDI ports
//   orsa-updater --simulate[=N]  a built-in simulated device of model N (1 or 2, default 2)
//   --measure-startup            prints the time from start to the first drawn window, then closes

#include <CLI/CLI.hpp>
#include <memory>

#include "app/BuiltInDevice.h"

namespace orsa {

// The exit status after a command line that could not be used, as orsa-updater-cli's; --help ends
// with 0.
inline constexpr int kWindowUsageStatus = 2;

struct WindowOptions {
  int simulatedModel = 0;  // 0: the system's MIDI ports
  bool measureStartup = false;
};

// Fills `cli` with the program's description and options, parsed into `options`.
void AddWindowOptions(CLI::App& cli, WindowOptions& options);

// The simulated device asked for, installed as the MIDI driver; or null, with the system's MIDI
// installed, which says on standard error why it cannot serve. Keep the device until the window
// has ended, then install another driver before releasing it.
std::unique_ptr<BuiltInDevice> StartSimulatedDevice(const WindowOptions& options);

}  // namespace orsa
