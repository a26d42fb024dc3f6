// orsa-updater: the updater window.
//
//   orsa-updater                 the device on the system's MIDI ports
//   orsa-updater --simulate[=N]  a built-in simulated device of model N (1 or 2, default 2)
//   --measure-startup            prints the time from start to the first drawn window, then closes

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/BuiltInDevice.h"
#include "app/ORSAFirmwareUpdaterApp.h"
#include "app/qt/FirstPaintProbe.h"
#include "app/qt/RunUpdaterDialog.h"
#include "app/qt/UpdaterWindow.h"
#include "platform/midi/MidiDriver.h"

namespace {

constexpr int kDefaultSimulatedModel = 2;

struct Options {
  int simulatedModel = 0;  // 0: the system's MIDI ports
  bool measureStartup = false;
};

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();

  CLI::App cli{"Rewrites the firmware of an ORSA70M/ORSA70MX device.", "orsa-updater"};
  Options options;
  cli.add_flag("--simulate{" + std::to_string(kDefaultSimulatedModel) + "}", options.simulatedModel,
               "Run on a built-in simulated device of model 1 or 2 instead of the MIDI ports")
      ->check(CLI::IsMember({1, 2}));
  cli.add_flag("--measure-startup", options.measureStartup,
               "Print the time from start to the first drawn window, then close it");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return cli.exit(error);
  }

  QApplication application(argc, argv);
  std::unique_ptr<orsa::BuiltInDevice> simulated;
  if (options.simulatedModel != 0) {
    simulated = std::make_unique<orsa::BuiltInDevice>(
        static_cast<char>('0' + options.simulatedModel), orsa::devsim::TimingProfile::Fast());
    orsa::platform::midi::SetDriver(simulated->Driver());
  }

  orsa::CORSAFirmwareUpdaterApp app;
  app.InitInstance([&] {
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
  orsa::platform::midi::SetDriver(nullptr);
  return status;
}
