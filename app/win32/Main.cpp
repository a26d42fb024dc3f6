// orsa-updater.exe: the updater window.
//
//   orsa-updater                 the device on the system's MIDI ports
//   orsa-updater --simulate[=N]  a built-in simulated device of model N (1 or 2, default 2)
//   --measure-startup            prints the time from start to the first drawn window, then closes
//
// A program without a console: --help and command-line errors are written to the standard output
// and error it was given (a script, a redirection), else shown in a message box.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>

#include "app/BuiltInDevice.h"
#include "app/ORSAFirmwareUpdaterApp.h"
#include "app/win32/CommandLine.h"
#include "app/win32/RunUpdaterDialog.h"
#include "app/win32/UpdaterWindow.h"
#include "app/win32/WindowsApi.h"
#include "platform/midi/MidiDriver.h"

namespace {

constexpr int kDefaultSimulatedModel = 2;
// The window could not be created (its template or the window system is missing).
constexpr int kNoWindowStatus = 1;

struct Options {
  int simulatedModel = 0;  // 0: the system's MIDI ports
  bool measureStartup = false;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const auto started = std::chrono::steady_clock::now();

  CLI::App cli{"Rewrites the firmware of an ORSA70M/ORSA70MX device.", "orsa-updater"};
  Options options;
  cli.add_flag("--simulate{" + std::to_string(kDefaultSimulatedModel) + "}", options.simulatedModel,
               "Run on a built-in simulated device of model 1 or 2 instead of the MIDI ports")
      ->check(CLI::IsMember({1, 2}));
  cli.add_flag("--measure-startup", options.measureStartup,
               "Print the time from start to the first drawn window, then close it");
  const std::vector<std::string> arguments = orsa::win32::CommandLineArguments();
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    cli.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    std::ostringstream output;
    std::ostringstream errors;
    const int status = cli.exit(error, output, errors);
    orsa::win32::ShowCommandLineTexts(output.str(), errors.str(),
                                      orsa::CORSAFirmwareUpdaterApp::Title());
    return status;
  }

  std::unique_ptr<orsa::BuiltInDevice> simulated;
  if (options.simulatedModel != 0) {
    simulated = std::make_unique<orsa::BuiltInDevice>(
        static_cast<char>('0' + options.simulatedModel), orsa::devsim::TimingProfile::Fast());
    orsa::platform::midi::SetDriver(simulated->Driver());
  }

  bool windowFailed = false;
  orsa::CORSAFirmwareUpdaterApp app;
  app.InitInstance([&] {
    orsa::win32::UpdaterWindow window;
    if (options.measureStartup) {
      window.SetFirstDrawnHandler([&] {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        std::fprintf(stderr, "orsa-updater: window drawn %.1f ms after start\n",
                     static_cast<double>(elapsed.count()) / 1000.0);
        // Closing is the Cancel command, as from the caption's Close button.
        ::PostMessageW(window.Window(), WM_CLOSE, 0, 0);
      });
    }
    windowFailed = orsa::win32::RunUpdaterDialog(window) == -1;
  });
  const int status = app.ExitInstance();
  orsa::platform::midi::SetDriver(nullptr);
  return windowFailed ? kNoWindowStatus : status;
}
