#pragma once
// The command line of orsa-devsim.

#include <string>
#include <vector>

#include "devsim/DeviceConfig.h"

// CLI11 itself only where the command line is built: it is slow to compile.
namespace CLI {
class App;
}  // namespace CLI

namespace orsa::devsim {

struct ToolOptions {
  DeviceConfig config;
  std::string api = "auto";  // auto, alsa or jack
  std::string clientName = "orsa-devsim";
  bool verbose = false;
  // Play the device's side of this recording instead of simulating a device.
  std::string replay;
  double replaySpeed = 1.0;

  // Fault texts as given, turned into config.faults by Apply.
  std::string profile = "fast";
  char model = '2';
  int rebootTime = -1;
  std::vector<std::string> silences, refusals, results, duplicates, wrongVersions, wrongChecksums,
      stuckModes, installed;
  char modelAfterRestart = 0;
};

void AddOptions(CLI::App& app, ToolOptions& options);
// Turns what was parsed into the device's configuration; throws CLI::ValidationError.
void Apply(ToolOptions& options);

}  // namespace orsa::devsim
