#pragma once
// Runs the updater window's logic on a Qt window.

namespace orsa::qt {

class UpdaterWindow;

// Runs the logic on `window` modally until the dialog ends; returns the dialog's result.
int RunUpdaterDialog(UpdaterWindow& window);

}  // namespace orsa::qt
