// orsa-updater.exe: the updater window on the window API. Its command line is in
// app/WindowCommandLine.h.
//
// A program without a console: --help and command-line errors are written to the standard output
// and error it was given (a script, a redirection), else shown in a message box, laid out for its
// proportional font.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>

#include "app/ORSAFirmwareUpdaterApp.h"
#include "app/WindowCommandLine.h"
#include "app/WindowRunLog.h"
#include "app/win32/BoxHelpFormatter.h"
#include "app/win32/CommandLine.h"
#include "app/win32/RunUpdaterDialog.h"
#include "app/win32/UpdaterWindow.h"
#include "app/win32/WindowsApi.h"
#include "platform/midi/MidiDriver.h"

namespace {

// The window could not be created (its template or the window system is missing).
constexpr int kNoWindowStatus = 1;
constexpr char kSystemHelpRequest[] = "/?";

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const auto started = std::chrono::steady_clock::now();

  CLI::App cli;
  orsa::WindowOptions options;
  orsa::AddWindowOptions(cli, options);
  const std::vector<std::string> arguments = orsa::win32::CommandLineArguments();
  std::vector<const char*> argv;
  // "/?" asks for help, as with the system's own programs.
  for (const std::string& argument : arguments)
    argv.push_back(argument == kSystemHelpRequest ? "--help" : argument.c_str());
  try {
    cli.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    if (!orsa::win32::HasStandardHandles())
      cli.formatter(std::make_shared<orsa::win32::BoxHelpFormatter>());
    std::ostringstream output;
    std::ostringstream errors;
    const int parseStatus = cli.exit(error, output, errors);
    orsa::win32::ShowCommandLineTexts(output.str(), errors.str(),
                                      orsa::CORSAFirmwareUpdaterApp::Title());
    return parseStatus == 0 ? 0 : orsa::kWindowUsageStatus;
  }

  const std::unique_ptr<orsa::BuiltInDevice> simulated = orsa::StartSimulatedDevice(options);
  // Started once the program knows it runs: a second instance, refused, leaves no log.
  std::shared_ptr<orsa::SessionRecorder> runLog;

  bool windowFailed = false;
  orsa::CORSAFirmwareUpdaterApp app;
  orsa::ApplyDeviceOptions(options, app);
  app.InitInstance([&] {
    runLog = orsa::StartRunLog(
        static_cast<char>(options.simulatedModel == 0 ? '\0' : '0' + options.simulatedModel));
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
  if (runLog) runLog->Finish();
  orsa::platform::midi::SetDriver(nullptr);
  return windowFailed ? kNoWindowStatus : status;
}
