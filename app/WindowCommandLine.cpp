#include "app/WindowCommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "ProjectVersion.h"
#include "app/DeviceOption.h"
#include "platform/midi/DefaultDriver.h"
#include "platform/midi/MidiDriver.h"

namespace orsa {
namespace {

constexpr int kDefaultSimulatedModel = 2;

}  // namespace

void AddWindowOptions(CLI::App& cli, WindowOptions& options) {
  cli.description("Rewrites the firmware of an ORSA70M/ORSA70MX device.");
  cli.name("orsa-updater");
  cli.set_version_flag("--version", std::string("orsa-updater ") + kProjectVersion);
  cli.add_flag("--simulate{" + std::to_string(kDefaultSimulatedModel) + "}", options.simulatedModel,
               "Run on a built-in simulated device of model 1 or 2 instead of the MIDI ports")
      ->check(CLI::IsMember({1, 2}));
  cli.add_flag("--measure-startup", options.measureStartup,
               "Print the time from start to the first drawn window, then close it");
  cli.add_option_function<std::string>(
         "--device",
         [&options](const std::string& text) {
           std::string problem;
           options.device = DeviceChoiceFromText(text, problem);
           if (!options.device) throw CLI::ValidationError("--device", problem);
         },
         kDeviceOptionHelp)
      ->type_name("N|NAME");
}

void ApplyDeviceOptions(const WindowOptions& options, CORSAFirmwareUpdaterApp& app) {
  if (options.device) ChooseDevice(*options.device);
  if (options.simulatedModel != 0) app.UseOwnDevice();
}

std::unique_ptr<BuiltInDevice> StartSimulatedDevice(const WindowOptions& options) {
  if (options.simulatedModel == 0) {
    // The window has no place for it; a user who started it from a shell still learns why no
    // MIDI system serves.
    platform::midi::SetDriver(platform::midi::CreateDefaultDriver(
        [](const std::string& text) { std::fprintf(stderr, "orsa-updater: %s\n", text.c_str()); }));
    return nullptr;
  }
  auto device = std::make_unique<BuiltInDevice>(static_cast<char>('0' + options.simulatedModel),
                                                devsim::TimingProfile::Fast());
  platform::midi::SetDriver(device->Driver());
  return device;
}

}  // namespace orsa
