#include "app/cli/Options.h"

#include "app/cli/SystemMidi.h"

namespace orsa::cli {

void AddOptions(CLI::App& app, Options& options) {
  auto* simulate =
      app.add_option_function<int>(
             "--simulate",
             [&options](int model) { options.simulate = static_cast<char>('0' + model); },
             "Update the built-in simulated device instead of a real one: 1 = ORSA70M, 2 = "
             "ORSA70MX")
          ->expected(0, 1)
          ->default_str("2")
          ->check(CLI::IsMember({1, 2}));
  app.add_option("--sim-profile", options.simProfile, "Pace of the simulated device")
      ->check(CLI::IsMember({"instant", "fast", "realistic"}))
      ->needs(simulate)
      ->capture_default_str();
  app.add_option("--midi-api", options.midiApi, "MIDI API for a real device")
      ->check(CLI::IsMember(SystemMidiApis()))
      ->excludes(simulate)
      ->capture_default_str();
  auto* listPorts =
      app.add_flag("--list-ports", options.listPorts, "List the MIDI input and output ports");
  auto* yes = app.add_flag("--yes", options.yes,
                           "Update without asking, acknowledge every box, and end after "
                           "completion or the first error");
  app.add_flag("--check", options.check,
               "Connect, show the installed and the new versions, and end")
      ->excludes(yes)
      ->excludes(listPorts);
  app.add_option_function<double>(
         "--wait", [&options](double seconds) { options.waitSeconds = seconds; },
         "Give up when no device has been found within SECONDS")
      ->type_name("SECONDS")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--json", options.json, "One JSON object a line instead of text");
  app.add_flag("--trace", options.trace,
               "Every System Exclusive message, in hex with a millisecond timestamp, on stderr");
}

}  // namespace orsa::cli
