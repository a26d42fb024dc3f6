#pragma once
// Runs the updater window's logic on the native dialog.

namespace orsa::win32 {

class UpdaterWindow;

// Registers the common controls the dialog template uses, then runs the logic on `window` modally
// until the dialog ends. Returns the dialog's result, or -1 when the window could not be created.
int RunUpdaterDialog(UpdaterWindow& window);

}  // namespace orsa::win32
