// orsa-updater-cli: the updater window's logic in a terminal, for service benches and scripts.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ProjectVersion.h"
#include "app/BuiltInDevice.h"
#include "app/DeviceLocks.h"
#include "app/ORSAFirmwareUpdaterApp.h"
#include "app/cli/DeviceList.h"
#include "app/cli/HelpLayout.h"
#include "app/cli/Interrupts.h"
#include "app/cli/Options.h"
#include "app/cli/ProgramExit.h"
#include "app/cli/Report.h"
#include "app/cli/Session.h"
#include "app/cli/SessionRecording.h"
#include "app/cli/SystemMidi.h"
#include "app/cli/Terminal.h"
#include "app/cli/TerminalText.h"
#include "engine/UpdateEngine.h"
#include "midi/DeviceChoice.h"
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

// Runs what the options ask for and ends through `programExit`; returns the exit status.
int RunUpdater(const Options& options, IReport& report, ProgramExit& programExit) {
  SessionOptions session;
  session.yes = options.yes;
  session.check = options.check;
  session.interactive = InputIsTerminal();
  if (options.waitSeconds)
    session.wait = std::chrono::milliseconds(static_cast<int64_t>(*options.waitSeconds * 1000));

  CORSAFirmwareUpdaterApp app;
  if (options.listPorts || options.listDevices) {
    if (options.listPorts) ListPorts(report);
    if (options.listDevices) {
      if (!options.simulate) ClaimDevicesByLock();
      ListDevices(report);
      SetDeviceClaim(nullptr);
    }
    DestroyUpdateEngine();
    return programExit.Orderly(kStatusDone);
  }
  // Several terminal updaters may run at once, each on a unit of its own.
  app.AllowOtherInstances();
  if (options.simulate) app.UseOwnDevice();
  if (options.device) ChooseDevice(*options.device);
  int status = kStatusDone;
  app.InitInstance([&] { status = Session(session, report, programExit).Run(); });
  app.ExitInstance();
  return programExit.Orderly(status);
}

// The arguments as CLI11 takes them, last first; the system's own way of asking for help is
// taken as --help.
std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = argc - 1; i > 0; --i)
    arguments.push_back(IsSystemHelpRequest(argv[i]) ? "--help" : argv[i]);
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  Interrupts::BlockInThisAndLaterThreads();
  PrepareConsole();

  CLI::App cli{"Updates the firmware of an ORSA70M or ORSA70MX over MIDI.", "orsa-updater-cli"};
  cli.set_version_flag("--version", std::string("orsa-updater-cli ") + kProjectVersion);
  Options options;
  AddOptions(cli, options);
  // A line that fills a console's last column would wrap by itself.
  const size_t columns = OutputColumns();
  cli.formatter(HelpFormatter(columns > 1 ? columns - 1 : kDefaultHelpColumns));
  std::vector<std::string> arguments = Arguments(argc, argv);
  const bool json = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
  try {
    cli.parse(arguments);
  } catch (const CLI::ParseError& error) {
    if (json && error.get_exit_code() != 0) {
      // A script that reads objects gets one with the message, then the exit status.
      const std::unique_ptr<IReport> report = CreateJsonReport();
      report->Note(error.what());
      report->Exit(kStatusUsage);
      return kStatusUsage;
    }
    const int code = cli.exit(error);
    return code == 0 ? kStatusDone : kStatusUsage;
  }

  SessionRecording recording;
  if (std::string error; !recording.OpenRecord(options, error)) {
    std::fprintf(stderr, "--record: cannot write \"%s\": %s\n",
                 TerminalText(options.record->string()).c_str(), error.c_str());
    return kStatusUsage;
  }
  if (!options.listPorts && !options.listDevices) recording.OpenRunLog();

  const std::unique_ptr<IReport> report =
      SealedAtExit(options.json ? CreateJsonReport() : CreateTextReport(OutputIsTerminal()));
  ProgramExit programExit(*report);
  programExit.BeforeExitLine([&](int status) { return recording.End(status, *report); });

  std::unique_ptr<BuiltInDevice> bench;
  std::shared_ptr<platform::midi::IMidiDriver> driver;
  if (options.simulate) {
    bench = std::make_unique<BuiltInDevice>(*options.simulate,
                                            *devsim::TimingProfile::Named(options.simProfile));
    driver = bench->Driver();
  } else {
    driver = CreateSystemMidiDriver(options.midiApi,
                                    [&out = *report](const std::string& text) { out.Note(text); });
  }
  // A writer's trouble is the user's to know: with --json a note, else a line of its own on
  // standard error, apart from what standard output carries.
  const SessionRecording::Say note = [&out = *report](const std::string& text) { out.Note(text); };
  SessionRecording::Say say = note;
  if (!options.json) {
    say = [](const std::string& text) {
      std::fprintf(stderr, "orsa-updater-cli: %s\n", TerminalText(text).c_str());
      std::fflush(stderr);
    };
  }
  driver = recording.Wrap(std::move(driver), options, options.simulate.value_or('\0'), say, note);
  platform::midi::SetDriver(std::move(driver));
  // Ending on Ctrl+C closes the driver's clients, so it is watched for once the driver is in place.
  Interrupts::Watch(*report, programExit);

  const int status = RunUpdater(options, *report, programExit);
  platform::midi::SetDriver(nullptr);
  return status;
}
