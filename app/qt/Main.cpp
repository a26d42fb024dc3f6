// orsa-updater: the updater window in Qt. Its command line is in app/WindowCommandLine.h.

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/ORSAFirmwareUpdaterApp.h"
#include "app/WindowCommandLine.h"
#include "app/WindowRunLog.h"
#include "app/qt/FirstPaintProbe.h"
#include "app/qt/QtArguments.h"
#include "app/qt/RunUpdaterDialog.h"
#include "app/qt/UpdaterWindow.h"
#include "platform/midi/MidiDriver.h"

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();

  // Qt's own options (-style, -platform, -reverse, ...) are Qt's; the rest are the program's.
  orsa::qt::SplitArguments arguments = orsa::qt::SplitQtArguments(argc, argv);
  CLI::App cli;
  orsa::WindowOptions options;
  orsa::AddWindowOptions(cli, options);
  try {
    std::vector<const char*> own;
    for (const std::string& argument : arguments.own) own.push_back(argument.c_str());
    cli.parse(static_cast<int>(own.size()), own.data());
  } catch (const CLI::ParseError& error) {
    return cli.exit(error) == 0 ? 0 : orsa::kWindowUsageStatus;
  }

  std::vector<char*> qtArgv;
  for (std::string& argument : arguments.qt) qtArgv.push_back(argument.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(arguments.qt.size());
  QApplication application(qtArgc, qtArgv.data());
  const std::unique_ptr<orsa::BuiltInDevice> simulated = orsa::StartSimulatedDevice(options);
  // Started once the program knows it runs: a second instance, refused, leaves no log.
  std::shared_ptr<orsa::SessionRecorder> runLog;

  orsa::CORSAFirmwareUpdaterApp app;
  orsa::ApplyDeviceOptions(options, app);
  app.InitInstance([&] {
    runLog = orsa::StartRunLog(
        static_cast<char>(options.simulatedModel == 0 ? '\0' : '0' + options.simulatedModel));
    orsa::qt::UpdaterWindow window;
    orsa::qt::FirstPaintProbe probe(window, [&] {
      if (!options.measureStartup) return;
      const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - started);
      std::fprintf(stderr, "orsa-updater: window drawn %.1f ms after start\n",
                   static_cast<double>(elapsed.count()) / 1000.0);
      // Closing is the Cancel command, as from the caption's Close button.
      QTimer::singleShot(0, &window, [&window] { window.close(); });
    });
    orsa::qt::RunUpdaterDialog(window);
  });
  const int status = app.ExitInstance();
  if (runLog) runLog->Finish();
  orsa::platform::midi::SetDriver(nullptr);
  return status;
}
