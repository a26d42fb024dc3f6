#pragma once
// What orsa-updater-cli records of its session with the device: the trace on standard error
// (--trace), a recording to a file (--record) and the run log, all written by one recorder in
// front of the MIDI driver.

#include <filesystem>
#include <functional>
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
  // Says a writer's trouble to the user: a line on standard error, or a note of the report.
  using Say = std::function<void(const std::string& text)>;

  // Opens the file of --record; false, with `error` saying why, when it cannot be written.
  bool OpenRecord(const Options& options, std::string& error);
  // Starts this run's log; when there can be none, says why on standard error and goes on.
  void OpenRunLog();

  // The driver to install: `driver` behind a recorder writing everything opened so far, with
  // `model` in the header ('\0' when not known); `driver` itself when nothing is recorded.
  // A writer that fails, or falls behind, is said through `say` as it happens; the trace's
  // trouble through `sayBeside`, since the trace is on standard error, which is what is held up
  // when it falls behind.
  std::shared_ptr<platform::midi::IMidiDriver> Wrap(
      std::shared_ptr<platform::midi::IMidiDriver> driver, const Options& options, char model,
      Say say, Say sayBeside);

  // Before the report's exit line: when the run ended in an error, says where its log is; then
  // ends every recording, and says what each lost. Later messages are not recorded. Returns the
  // status to end with: an error when the run did all it was asked but --record's file could not
  // be written whole (a run log that could not only warns).
  int End(int status, IReport& report);

 private:
  // Says what each writer lost; returns the status to end with.
  int Losses(int status) const;
  // Says `text` about the writer named `writer`.
  void SayOf(const std::string& writer, const std::string& text) const;

  platform::session::FilePtr record_;
  platform::session::FilePtr runLogFile_;
  std::filesystem::path runLog_;
  std::filesystem::path recordPath_;
  std::string recordName_;
  std::shared_ptr<SessionRecorder> recorder_;
  Say say_;
  Say sayBeside_;
};

}  // namespace orsa::cli
