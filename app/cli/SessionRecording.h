#pragma once
// What orsa-updater-cli records of its session with the device: the trace on standard error
// (--trace), a recording to a file (--record) and the run log, all written by one recorder in
// front of the MIDI driver.

#include <filesystem>
#include <memory>
#include <string>

#include "app/SessionRecorder.h"
#include "app/cli/Options.h"
#include "app/cli/Report.h"
#include "platform/midi/MidiDriver.h"

namespace orsa::cli {

// Whether a run that ends with `status` ended in an error, so that its log is worth a look.
bool EndsInError(int status);

class SessionRecording {
 public:
  // Opens the file of --record; false, with `error` saying why, when it cannot be written.
  bool OpenRecord(const Options& options, std::string& error);
  // Starts this run's log; when there can be none, says why on standard error and goes on.
  void OpenRunLog();

  // The driver to install: `driver` behind a recorder writing everything opened so far, with
  // `model` in the header ('\0' when not known); `driver` itself when nothing is recorded.
  std::shared_ptr<platform::midi::IMidiDriver> Wrap(
      std::shared_ptr<platform::midi::IMidiDriver> driver, const Options& options, char model);

  // Before the report's exit line: when the run ended in an error, says where its log is; then
  // ends every recording. Later messages are not recorded.
  void End(int status, IReport& report);

 private:
  platform::session::FilePtr record_;
  platform::session::FilePtr runLogFile_;
  std::filesystem::path runLog_;
  std::shared_ptr<SessionRecorder> recorder_;
};

}  // namespace orsa::cli
