#pragma once
// One run of the updater window in the terminal: the main thread plays the window's thread,
// handing every posted message to the window, and decides, from what the window shows, when the
// program ends and with which status.

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/ORSAFirmwareUpdaterDialog.h"
#include "app/cli/ProgramExit.h"
#include "app/cli/Report.h"
#include "app/cli/TerminalView.h"
#include "platform/MessageQueue.h"

namespace orsa::cli {

// Exit statuses.
inline constexpr int kStatusDone = 0;
inline constexpr int kStatusError = 1;
inline constexpr int kStatusUsage = 2;
inline constexpr int kStatusUnsupported = 3;
inline constexpr int kStatusNoDevice = 4;
// The device chosen is being updated by another updater.
inline constexpr int kStatusDeviceInUse = 5;
// The device did not come back from a restart within the wait; it may be left in update mode.
inline constexpr int kStatusDeviceNotBack = 6;
inline constexpr int kStatusUpdateAvailable = 10;

struct SessionOptions {
  bool yes = false;    // update without asking; end after completion or the first error
  bool check = false;  // end once the versions are shown
  // Give up when the device's ports have not been found this long after a search began, and
  // during an update when the restarting device has not come back.
  std::optional<std::chrono::milliseconds> wait;
  // Ask the user (Ready, boxes); otherwise the answers are "no" and "acknowledged".
  bool interactive = false;
};

class Session {
 public:
  // Once the window begins to close, `exit` is told the status the program ends with.
  Session(const SessionOptions& options, IReport& report, ProgramExit& exit);

  // Runs the window until it ends; returns the exit status.
  int Run();

 private:
  void OnStateChanged(ORSAFirmwareUpdater_Dialog::State state);
  void OnBox(const DialogBox& box);
  // Waits for Enter, on a line of its own.
  void WaitForAcknowledgement();
  // Takes the next posted message; meanwhile draws what the report held back and, when due,
  // looks at the search's deadline (none once such a moment has come and gone).
  std::optional<platform::PostedMessage> NextMessage();
  // Past the deadline of a search that did not end by itself: gives up unless the device's ports
  // have been found.
  void CheckSearchDeadline();
  void GiveUpSearching();
  // Ends with `status` as soon as the window can be closed.
  void EndWith(int status);
  bool AskToUpdate();
  int ExitStatus() const;

  const SessionOptions options_;
  IReport& report_;
  ProgramExit& exit_;
  platform::MessageQueue queue_;
  TerminalView view_{report_, queue_};
  ORSAFirmwareUpdater_Dialog dialog_{view_, queue_};
  std::optional<int> status_;
  bool upToDate_ = false;
  bool errorShown_ = false;
  std::optional<std::chrono::steady_clock::time_point> searchDeadline_;
};

}  // namespace orsa::cli
