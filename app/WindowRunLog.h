#pragma once
// The window program's run log: a recorder in front of the MIDI driver in force, writing this
// run's session to a log in the user's state folder (see app/RunLogs.h).

#include <memory>

#include "app/SessionRecorder.h"

namespace orsa {

// Installs the recorder in front of the current driver; `model` is the simulated device's model
// character, '\0' for the system's MIDI ports. When no log can be kept, says why on standard
// error and returns null, leaving the driver as it is. Finish the recorder once the window has
// ended.
std::shared_ptr<SessionRecorder> StartRunLog(char model);

}  // namespace orsa
