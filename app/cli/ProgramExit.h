#pragma once
// How orsa-updater-cli ends, whichever way it ends: the report's last lines are written, then the
// MIDI clients are closed, and then the process ends with its status. A MIDI system that has
// stopped answering holds none of it for long: closing the clients is given a deadline, and so is
// closing the window, which waits for a worker that may be stuck inside a call into that system.
// A stalled JACK server, for one, would otherwise keep the clients of an ended process in its
// graph and stall every other program on it.
//
// Exactly one path ends the process; any other that comes later leaves it to the first.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/cli/Report.h"

namespace orsa::cli {

class ProgramExit {
 public:
  enum class ExitLine { kWritten, kOmitted };

  explicit ProgramExit(IReport& report);
  ~ProgramExit();
  ProgramExit(const ProgramExit&) = delete;
  ProgramExit& operator=(const ProgramExit&) = delete;

  // Called with the status just before the exit line (or where it would be), on whichever path
  // ends the process; returns the status to end with.
  void BeforeExitLine(std::function<int(int status)> hook);

  // The window has begun to close, for the program to end with `status`. Should the orderly end
  // not follow within a grace of a few seconds, the process ends from here with that status.
  void StartGrace(int status);

  // The orderly end, on the main thread once everything else is shut down: writes the exit line
  // (unless omitted) and closes the MIDI clients, then returns `status` for main to return. Ends
  // the process at once instead when the clients could not be closed in time, and never returns
  // when another path is already ending the process.
  int Orderly(int status, ExitLine line = ExitLine::kWritten);

  // Ends the process at once with `status` after a note and the exit line, from any thread;
  // returns only when another path is already ending it.
  void Immediate(int status, const std::string& note);

 private:
  // True for the one caller that goes on to end the process.
  bool Claim();
  // The report's exit line, then the MIDI clients closed within their deadline; false when they
  // were not. `status` becomes the one to end with.
  bool Finish(int& status, ExitLine line);

  IReport& report_;
  std::function<int(int)> beforeExitLine_;
  std::mutex mutex_;
  std::condition_variable claimed_;
  bool ending_ = false;
  std::thread graceWatch_;
};

}  // namespace orsa::cli
