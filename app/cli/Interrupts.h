#pragma once
// Ctrl+C, and on POSIX the other ways a terminal program is asked to stop (SIGTERM, SIGHUP).
// Outside an update run the program ends at once, in order; during the run, which cannot be
// cancelled, the first request warns that the device would be left in update mode, and a second
// one ends the program. Either way the MIDI clients are closed before the process ends.

#include <atomic>

#include "app/cli/ProgramExit.h"
#include "app/cli/Report.h"

namespace orsa::cli {

inline constexpr int kInterruptedStatus = 130;
// A stop request by signal ends with the shell's status for that signal.
inline constexpr int kSignalStatusBase = 128;

class Interrupts {
 public:
  // Where interrupts arrive as a signal, blocks it in this thread and in every thread started
  // after it, so that only the watching thread takes it; call first in main.
  static void BlockInThisAndLaterThreads();
  // Starts watching for Ctrl+C; warnings go to `report`, and the program ends through `exit`.
  static void Watch(IReport& report, ProgramExit& exit);
  static void SetUpdating(bool updating) { updating_ = updating; }

  // One Ctrl+C, from the platform's watcher: the second one, or the first outside an update run,
  // ends the process with kInterruptedStatus.
  static void OnInterrupt();
  // One stop request by `signal` (SIGINT, SIGTERM or SIGHUP), as OnInterrupt, ending with
  // kSignalStatusBase + signal.
  static void OnStopRequest(int signal);

 private:
  // The platform's part of Watch.
  static void StartWatching();

  static inline std::atomic<bool> updating_{false};
  static inline std::atomic<bool> warned_{false};
  static inline IReport* report_ = nullptr;
  static inline ProgramExit* exit_ = nullptr;
};

}  // namespace orsa::cli
