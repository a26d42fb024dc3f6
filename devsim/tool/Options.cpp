#include "devsim/tool/Options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <stdexcept>

#include "devsim/FaultText.h"

namespace orsa::devsim {
namespace {

constexpr platform::Millis kDefaultHeartbeatPeriod = 1000;

template <typename Parse>
void Each(const std::vector<std::string>& texts, const char* option, Parse parse) {
  for (const std::string& text : texts) {
    try {
      parse(text);
    } catch (const std::invalid_argument& error) {
      throw CLI::ValidationError(option, error.what());
    }
  }
}

}  // namespace

void AddOptions(CLI::App& app, ToolOptions& options) {
  DeviceConfig& config = options.config;
  Faults& faults = config.faults;
  config.heartbeatPeriod = kDefaultHeartbeatPeriod;

  app.add_option("--model", options.model, "Model character")
      ->check(CLI::IsMember({'1', '2'}))
      ->capture_default_str();
  app.add_option("--profile", options.profile, "Timing: instant, fast or realistic")
      ->check(CLI::IsMember({"instant", "fast", "realistic"}))
      ->capture_default_str();
  app.add_option("--installed", options.installed,
                 "Installed version at power-on, e.g. main:105 (repeatable)");
  app.add_option("--port-name", config.portName, "Name of the device's port pair")
      ->capture_default_str();
  app.add_option("--api", options.api, "MIDI API: auto, alsa or jack")
      ->check(CLI::IsMember({"auto", "alsa", "jack"}))
      ->capture_default_str();
  app.add_option("--client-name", options.clientName, "MIDI client name")->capture_default_str();
  app.add_option("--heartbeat-period", config.heartbeatPeriod,
                 "Milliseconds between unasked heartbeats, 0 for none")
      ->capture_default_str();
  app.add_flag("--heartbeat-on-power-up", config.heartbeatOnPowerUp,
               "Send a heartbeat as soon as the ports appear");
  app.add_option("--reboot-time", options.rebootTime,
                 "Milliseconds Main's ports stay away when it reboots (default: the profile's)");
  app.add_flag("-v,--verbose", options.verbose,
               "Print every port event and message both ways as session lines");
  auto* replay =
      app.add_option("--replay", options.replay,
                     "Play the device's side of this session recording instead of simulating a "
                     "device; ends with status 0 when the host did as recorded, 1 when it did not");
  app.add_option("--replay-speed", options.replaySpeed,
                 "How much faster than recorded to replay (2: twice as fast)")
      ->check(
          [](const std::string& text) -> std::string {
            double speed = 0;
            // "nan" and "inf" read as numbers, and neither is a speed.
            if (CLI::detail::lexical_cast(text, speed) && std::isfinite(speed) && speed > 0)
              return {};
            return "expected a finite number above 0, such as 2 or 0.5, not \"" + text + "\"";
          },
          "SPEED")
      ->needs(replay)
      ->capture_default_str();

  auto* group = app.add_option_group("Faults");
  group->add_option("--silence", options.silences,
                    "Ignore a request kind: COMPONENT:KIND[:TIMES]; kinds: mode, mode-change, "
                    "heartbeat, erase, bulk-dump, version, checksum-confirmation, checksum, "
                    "restart, follow-up");
  group->add_option("--refuse", options.refusals, "Refuse a block: COMPONENT:BLOCK[:TIMES]");
  group->add_option(
      "--result", options.results,
      "Non-zero result: COMPONENT:erase|bulk-dump|checksum-confirmation:VALUE[:BLOCK]");
  group->add_option("--wrong-version", options.wrongVersions,
                    "Version reported after writing: COMPONENT:VERSION");
  group->add_option("--wrong-checksum", options.wrongChecksums,
                    "Checksum reported after writing: COMPONENT:CHECKSUM");
  group
      ->add_option("--model-after-restart", options.modelAfterRestart,
                   "Come back as this model after the final restart")
      ->check(CLI::IsMember({'1', '2'}));
  group->add_option("--stuck", options.stuckModes, "Component stuck in a mode: COMPONENT:MODE");
  group->add_option("--never-return", faults.neverReturnAfterReboot,
                    "Never come back from the N-th reboot");
  group->add_option("--input-suffix", faults.inputNameSuffix,
                    "Added to the name of the port the host reads, e.g. --input-suffix=-1");
  group->add_option("--output-suffix", faults.outputNameSuffix,
                    "Added to the name of the port the host writes");
  group->add_flag("--input-without-output", faults.inputWithoutOutput,
                  "Publish only the port the host reads");
  group
      ->add_option("--noise", faults.noiseRate,
                   "Share of sent messages preceded by garbage, short or foreign messages")
      ->check(CLI::Range(0.0, 1.0));
  group->add_option("--noise-seed", faults.noiseSeed, "Seed of the noise");
  group->add_option("--duplicate", options.duplicates,
                    "Send a reply again later: COMMAND:DELAY_MS[:TIMES], e.g. 0x61:1500");
}

void Apply(ToolOptions& options) {
  DeviceConfig& config = options.config;
  Faults& faults = config.faults;
  config.model = options.model;
  config.profile = *TimingProfile::Named(options.profile);
  if (options.rebootTime >= 0) config.profile.rebootDuration = options.rebootTime;
  if (options.modelAfterRestart != 0) faults.modelAfterRestart = options.modelAfterRestart;

  Each(options.installed, "--installed", [&](const std::string& text) {
    const auto [component, version] = ParseComponentValue(text);
    config.versions[Index(component)] = static_cast<uint16_t>(version);
  });
  Each(options.silences, "--silence",
       [&](const std::string& text) { faults.silences.push_back(ParseSilence(text)); });
  Each(options.refusals, "--refuse",
       [&](const std::string& text) { faults.refusals.push_back(ParseRefusal(text)); });
  Each(options.results, "--result",
       [&](const std::string& text) { faults.results.push_back(ParseResult(text)); });
  Each(options.duplicates, "--duplicate",
       [&](const std::string& text) { faults.duplicates.push_back(ParseDuplicate(text)); });
  Each(options.wrongVersions, "--wrong-version", [&](const std::string& text) {
    const auto [component, version] = ParseComponentValue(text);
    faults.versionAfterWrite[Index(component)] = static_cast<uint16_t>(version);
  });
  Each(options.wrongChecksums, "--wrong-checksum", [&](const std::string& text) {
    const auto [component, checksum] = ParseComponentValue(text);
    faults.checksumAfterWrite[Index(component)] = static_cast<uint16_t>(checksum);
  });
  Each(options.stuckModes, "--stuck", [&](const std::string& text) {
    const auto [component, mode] = ParseComponentValue(text);
    faults.stuckMode[Index(component)] = mode;
  });
}

}  // namespace orsa::devsim
