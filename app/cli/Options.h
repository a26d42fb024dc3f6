#pragma once
// The command line of orsa-updater-cli.

#include <filesystem>
#include <optional>
#include <string>

#include "midi/DeviceChoice.h"

// CLI11 itself only where the command line is built: it is slow to compile.
namespace CLI {
class App;
}  // namespace CLI

namespace orsa::cli {

struct Options {
  // The built-in simulated device's model character, when simulating.
  std::optional<char> simulate;
  std::string simProfile = "fast";
  std::string midiApi = "auto";
  bool listPorts = false;
  bool listDevices = false;
  // The unit to work on when several are connected; the first listed without one.
  std::optional<DeviceChoice> device;
  bool yes = false;
  bool check = false;
  std::optional<double> waitSeconds;
  bool json = false;
  bool trace = false;
  std::optional<std::filesystem::path> record;
  bool recordFull = false;
};

void AddOptions(CLI::App& app, Options& options);

}  // namespace orsa::cli
