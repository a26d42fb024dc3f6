// orsa-devsim: a simulated ORSA70M/ORSA70MX on real MIDI ports, until SIGINT or SIGTERM; or, with
// --replay, the device's side of a recorded session.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "ProjectVersion.h"
#include "devsim/DeviceModel.h"
#include "devsim/tool/Options.h"
#include "devsim/tool/ReplayRun.h"
#include "devsim/tool/SystemPorts.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/session/SessionFormat.h"

namespace {

constexpr int kUsageStatus = 2;  // a command line it cannot use
constexpr int64_t kMicrosPerMilli = 1000;

std::string ProgramName() {
  return std::string("orsa-devsim ") + orsa::kProjectVersion;
}

// With --verbose, standard output carries the transcript as a session: the header, then one line
// per event (bulk dumps as their block summaries), interleaved with the "orsa-devsim:" lines.
void PrintTranscript(orsa::devsim::DeviceModel& device, char model) {
  namespace session = orsa::platform::session;
  std::printf("%s\n", session::FormatHeader({ProgramName(), std::string(1, model)}).c_str());
  device.GetTranscript().SetObserver([](const orsa::devsim::TranscriptEntry& entry) {
    std::printf("%s\n", session::FormatEvent(ToSessionEvent(entry, true)).c_str());
    std::fflush(stdout);
  });
}

void PrintEnd(orsa::platform::Millis now) {
  orsa::platform::session::SessionEvent end;
  end.kind = orsa::platform::session::EventKind::kEnd;
  end.micros = static_cast<int64_t>(now) * kMicrosPerMilli;
  std::printf("%s\n", orsa::platform::session::FormatEvent(end).c_str());
}

int Simulate(const orsa::devsim::ToolOptions& options, const sigset_t& stopSignals) {
  using namespace orsa::devsim;
  orsa::platform::RealTimeDispatcher dispatcher;
  const SystemPorts ports = OpenPorts(options);
  auto device = DeviceModel::Create(dispatcher, ports.ports, options.config);
  if (options.verbose) PrintTranscript(*device, options.config.model);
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
  if (options.verbose) PrintEnd(dispatcher.Now());
  std::printf("orsa-devsim: stopped\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orsa::devsim;

  CLI::App app{"A simulated ORSA70M/ORSA70MX device on MIDI ports.", "orsa-devsim"};
  app.set_version_flag("--version", ProgramName());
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
  // the main thread alone takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  return options.replay.empty() ? Simulate(options, stopSignals) : RunReplay(options, stopSignals);
}
