// orsa-devsim: a simulated ORSA70M/ORSA70MX on real MIDI ports, until SIGINT or SIGTERM.

#include <RtMidi.h>
#include <signal.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "devsim/DeviceModel.h"
#include "devsim/tool/Options.h"
#include "devsim/tool/RtMidiPorts.h"
#include "platform/RealTimeDispatcher.h"

namespace {

constexpr size_t kVerboseBytes = 32;  // longer messages (bulk dumps) are cut in the printout
constexpr char kSequencerDevice[] = "/dev/snd/seq";

RtMidi::Api ChooseApi(const std::string& name) {
  if (name == "alsa") return RtMidi::LINUX_ALSA;
  if (name == "jack") return RtMidi::UNIX_JACK;
  struct stat info;
  return stat(kSequencerDevice, &info) == 0 ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orsa::devsim;

  CLI::App app{"A simulated ORSA70M/ORSA70MX device on MIDI ports.", "orsa-devsim"};
  ToolOptions options;
  AddOptions(app, options);
  try {
    app.parse(argc, argv);
    Apply(options);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }

  // Every thread started from here on (dispatcher, MIDI clients) inherits the blocked signals;
  // the main thread alone takes them, with sigwait.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  orsa::platform::RealTimeDispatcher dispatcher;
  auto ports = std::make_shared<RtMidiPorts>(ChooseApi(options.api), options.clientName);
  auto device = DeviceModel::Create(dispatcher, ports, options.config);
  if (options.verbose) {
    device->GetTranscript().SetObserver([](const TranscriptEntry& entry) {
      std::printf("%s\n", FormatTranscriptLine(entry, kVerboseBytes).c_str());
      std::fflush(stdout);
    });
  }
  device->GetTranscript().SetKeeping(false);

  device->PowerOn();
  if (const std::string error = ports->LastError(); !error.empty()) {
    std::fprintf(stderr, "orsa-devsim: cannot open the ports: %s\n", error.c_str());
    return 1;
  }
  std::printf("orsa-devsim: model '%c' on port \"%s\", profile %s\n", options.config.model,
              options.config.portName.c_str(), options.config.profile.name.c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  device->PowerOff();
  std::printf("orsa-devsim: stopped\n");
  return 0;
}
