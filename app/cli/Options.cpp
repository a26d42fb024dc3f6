#include "app/cli/Options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <csignal>
#include <functional>
#include <string>

#include "app/DeviceOption.h"
#include "app/RunLogs.h"
#include "app/cli/Interrupts.h"
#include "app/cli/Session.h"
#include "app/cli/SystemMidi.h"

namespace orsa::cli {
namespace {

// A day: longer than any device takes to appear or restart, and within the engine's clock.
constexpr int kLongestWaitSeconds = 86400;

std::string WaitRange() {
  return "0 to " + std::to_string(kLongestWaitSeconds);
}

// Says in words what --wait takes; CLI11's own range check prints the limits of a double.
CLI::Validator WaitSeconds() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double seconds = -1;
        if (CLI::detail::lexical_cast(text, seconds) && std::isfinite(seconds) && seconds >= 0 &&
            seconds <= kLongestWaitSeconds)
          return {};
        return "expected a number of seconds from " + WaitRange() + ", such as 30 or 0.5, not \"" +
               text + "\"";
      },
      "");
}

std::string ExitStatuses() {
  const std::pair<int, const char*> kMeanings[] = {
      {kStatusDone,
       "the update completed; with --check, the device is up to date; or it was not updated"},
      {kStatusError, "an error; its text and code were printed"},
      {kStatusUsage, "wrong usage"},
      {kStatusUnsupported, "the device's installed firmware is not supported"},
      {kStatusNoDevice, "no device found within --wait"},
      {kStatusDeviceInUse, "the device is being updated by another updater"},
      {kStatusDeviceNotBack,
       "the restarting device did not come back within --wait; it may be left in update mode, "
       "and running the updater again completes the update"},
      {kStatusUpdateAvailable, "with --check: an update is available"},
      {kInterruptedStatus, "stopped with Ctrl+C"},
#ifndef _WIN32
      {kSignalStatusBase + SIGHUP, "stopped by SIGHUP, as by Ctrl+C"},
      {kSignalStatusBase + SIGTERM, "stopped by SIGTERM, as by Ctrl+C"},
#endif
  };
  std::string text = "Exit statuses:";
  for (const auto& [status, meaning] : kMeanings) {
    std::string number = std::to_string(status);
    number.resize(5, ' ');
    text += "\n  " + number + meaning;
  }
  return text;
}

std::string RunLogText() {
#ifdef _WIN32
  const std::string folder = "%LOCALAPPDATA%\\orsa-updater";
#else
  const std::string folder = "$XDG_STATE_HOME/orsa-updater (else ~/.local/state/orsa-updater)";
#endif
  return "Every run but --list-ports and --list-devices keeps a log of its session with the device "
         "in " +
         folder + ", the newest " + std::to_string(kKeptRunLogs) +
         " of them; a run that ends in an error says where its log is.";
}

// --device: a number or a name, as DeviceChoiceFromText reads it.
std::function<void(const std::string&)> ChoosingDevice(Options& options) {
  return [&options](const std::string& text) {
    std::string problem;
    options.device = DeviceChoiceFromText(text, problem);
    if (!options.device) throw CLI::ValidationError("--device", problem);
  };
}

}  // namespace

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
  auto* listDevices = app.add_flag("--list-devices", options.listDevices,
                                   "List the connected devices, numbered, each with its ports, "
                                   "model and versions, or why they were not read")
                          ->excludes(listPorts);
  app.add_option_function<std::string>("--device", ChoosingDevice(options), kDeviceOptionHelp)
      ->type_name("N|NAME")
      ->excludes(listPorts)
      ->excludes(listDevices);
  auto* yes = app.add_flag("--yes", options.yes,
                           "Update without asking, acknowledge every box, and end after "
                           "completion or the first error")
                  ->excludes(listDevices);
  app.add_flag("--check", options.check,
               "Connect, show the installed and the new versions, and end")
      ->excludes(yes)
      ->excludes(listPorts)
      ->excludes(listDevices);
  app.add_option_function<double>(
         "--wait", [&options](double seconds) { options.waitSeconds = seconds; },
         "Give up when no device has been found within SECONDS (" + WaitRange() +
             "); during an update, also when the restarting device has not come back within "
             "SECONDS")
      ->type_name("SECONDS")
      ->check(WaitSeconds());
  app.add_flag("--json", options.json, "One JSON object a line instead of text");
  app.add_flag("--trace", options.trace,
               "The session with the device on stderr: every System Exclusive message in hex, "
               "and the ports opened, closed, appearing and vanishing, with microsecond times");
  auto* record = app.add_option_function<std::string>(
                        "--record", [&options](const std::string& file) { options.record = file; },
                        "Record the session with the device to FILE, as --trace shows it but "
                        "with firmware blocks summarized (overwrites FILE)")
                     ->type_name("FILE");
  app.add_flag("--record-full", options.recordFull,
               "With --record: record firmware blocks in full, every byte")
      ->needs(record);
  app.footer(ExitStatuses() + "\n\n" + RunLogText());
}

}  // namespace orsa::cli
