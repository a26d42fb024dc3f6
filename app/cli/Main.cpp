// orsa-updater-cli: the updater window's logic in a terminal, for service benches and scripts.

#include <CLI/CLI.hpp>
#include <memory>
#include <vector>

#include "app/BuiltInDevice.h"
#include "app/ORSAFirmwareUpdaterApp.h"
#include "app/cli/Interrupts.h"
#include "app/cli/Options.h"
#include "app/cli/Report.h"
#include "app/cli/Session.h"
#include "app/cli/SystemMidi.h"
#include "app/cli/Terminal.h"
#include "app/cli/TracingDriver.h"
#include "engine/UpdateEngine.h"
#include "midi/MidiPortManager.h"
#include "platform/midi/MidiDriver.h"

namespace {

using namespace orsa;
using namespace orsa::cli;

void ListPorts(IReport& report) {
  std::vector<std::wstring> inputs, outputs;
  MidiPortManager().EnumerateInputNames(inputs);
  MidiPortManager().EnumerateOutputNames(outputs);
  report.Ports(inputs, outputs);
}

int RunUpdater(const Options& options, IReport& report) {
  SessionOptions session;
  session.yes = options.yes;
  session.check = options.check;
  session.interactive = InputIsTerminal();
  if (options.waitSeconds)
    session.wait = std::chrono::milliseconds(static_cast<int64_t>(*options.waitSeconds * 1000));

  CORSAFirmwareUpdaterApp app;
  if (options.listPorts) {
    ListPorts(report);
    DestroyUpdateEngine();
    report.Exit(kStatusDone);
    return kStatusDone;
  }
  int status = kStatusSecondInstance;
  app.InitInstance([&] { status = Session(session, report).Run(); });
  app.ExitInstance();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Interrupts::BlockInThisAndLaterThreads();
  PrepareConsole();

  CLI::App cli{"Updates the firmware of an ORSA70M or ORSA70MX over MIDI.", "orsa-updater-cli"};
  cli.set_version_flag("--version", "orsa-updater-cli " ORSA_VERSION);
  Options options;
  AddOptions(cli, options);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = cli.exit(error);
    return code == 0 ? kStatusDone : kStatusUsage;
  }

  std::unique_ptr<IReport> report =
      options.json ? CreateJsonReport() : CreateTextReport(OutputIsTerminal());
  Interrupts::Watch(*report);

  std::unique_ptr<BuiltInDevice> bench;
  std::shared_ptr<platform::midi::IMidiDriver> driver;
  if (options.simulate) {
    bench = std::make_unique<BuiltInDevice>(*options.simulate,
                                            *devsim::TimingProfile::Named(options.simProfile));
    driver = bench->Driver();
  } else {
    driver = CreateSystemMidiDriver(options.midiApi);
  }
  if (options.trace) driver = std::make_shared<TracingDriver>(std::move(driver));
  platform::midi::SetDriver(std::move(driver));

  const int status = RunUpdater(options, *report);
  platform::midi::SetDriver(nullptr);
  return status;
}
