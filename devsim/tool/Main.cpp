// orsa-devsim: a simulated ORSA70M/ORSA70MX on real MIDI ports, until SIGINT or SIGTERM.

#include <signal.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "ProjectVersion.h"
#include "devsim/DeviceModel.h"
#include "devsim/tool/JackPorts.h"
#include "devsim/tool/Options.h"
#include "devsim/tool/RtMidiPorts.h"
#include "platform/RealTimeDispatcher.h"

namespace {

constexpr size_t kVerboseBytes = 32;  // longer messages (bulk dumps) are cut in the printout
constexpr int kUsageStatus = 2;       // a command line it cannot use
constexpr char kSequencerDevice[] = "/dev/snd/seq";

bool UseJack(const std::string& api) {
  if (api != "auto") return api == "jack";
  struct stat info;
  return stat(kSequencerDevice, &info) != 0;
}

// The device's ports on the chosen MIDI system, and how to ask them for their last failure.
struct SystemPorts {
  std::shared_ptr<orsa::devsim::IDevicePorts> ports;
  std::function<std::string()> lastError;
};

SystemPorts OpenPorts(const orsa::devsim::ToolOptions& options) {
  using namespace orsa::devsim;
  if (UseJack(options.api)) {
    auto jack = std::make_shared<JackPorts>(options.clientName);
    return {jack, [jack] { return jack->LastError(); }};
  }
  auto alsa = std::make_shared<RtMidiPorts>(RtMidi::LINUX_ALSA, options.clientName);
  return {alsa, [alsa] { return alsa->LastError(); }};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orsa::devsim;

  CLI::App app{"A simulated ORSA70M/ORSA70MX device on MIDI ports.", "orsa-devsim"};
  app.set_version_flag("--version", std::string("orsa-devsim ") + orsa::kProjectVersion);
  ToolOptions options;
  AddOptions(app, options);
  try {
    app.parse(argc, argv);
    Apply(options);
  } catch (const CLI::ParseError& error) {
    // --help and --version end well; a command line it cannot use ends as in the updaters.
    return app.exit(error) == 0 ? 0 : kUsageStatus;
  }

  // Every thread started from here on (dispatcher, MIDI clients) inherits the blocked signals;
  // the main thread alone takes them, with sigwait.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  orsa::platform::RealTimeDispatcher dispatcher;
  const SystemPorts ports = OpenPorts(options);
  auto device = DeviceModel::Create(dispatcher, ports.ports, options.config);
  if (options.verbose) {
    device->GetTranscript().SetObserver([](const TranscriptEntry& entry) {
      std::printf("%s\n", FormatTranscriptLine(entry, kVerboseBytes).c_str());
      std::fflush(stdout);
    });
  }
  device->GetTranscript().SetKeeping(false);

  device->PowerOn();
  if (const std::string error = ports.lastError(); !error.empty()) {
    std::fprintf(stderr, "orsa-devsim: cannot open the ports: %s\n", error.c_str());
    return 1;
  }
  std::printf("orsa-devsim: model '%c' on port \"%s\", profile %s\n", options.config.model,
              options.config.portName.c_str(), options.config.profile.name.c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  // The ports let go of the device before it goes: no MIDI thread holds it at its end.
  device->PowerOff();
  std::printf("orsa-devsim: stopped\n");
  return 0;
}
