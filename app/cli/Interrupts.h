#pragma once
// Ctrl+C. Outside an update run the program ends at once; during the run, which cannot be
// cancelled, the first one warns that the device would be left in update mode, and a second one
// ends the program.

#include <atomic>

#include "app/cli/Report.h"

namespace orsa::cli {

inline constexpr int kInterruptedStatus = 130;

class Interrupts {
 public:
  // Where interrupts arrive as a signal, blocks it in this thread and in every thread started
  // after it, so that only the watching thread takes it; call first in main.
  static void BlockInThisAndLaterThreads();
  // Starts watching for Ctrl+C. The second one, or the first outside an update run, ends the
  // process with kInterruptedStatus.
  static void Watch(IReport& report);
  static void SetUpdating(bool updating) { updating_ = updating; }
  static bool Updating() { return updating_; }

 private:
  static inline std::atomic<bool> updating_{false};
};

}  // namespace orsa::cli
