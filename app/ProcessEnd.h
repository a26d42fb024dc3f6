#pragma once
// How a program ends while a thread may still be inside a call into the MIDI system: the MIDI
// system is told that this process's clients go, within a deadline, and the process ends without
// running destructors, which would free what that thread uses.

namespace orsa {

// Closes the current MIDI driver's clients for the end of the process; false when that did not
// return in time (a stalled MIDI system), its thread then left inside the driver.
bool CloseMidiClientsForExit();

// Ends the process at once with `status`, what was written flushed.
[[noreturn]] void EndProcessNow(int status);

// The window closed while a worker was still inside the MIDI system: the clients are closed as
// above, then the process ends with `status`.
[[noreturn]] void EndProcessLeavingWorker(int status);

}  // namespace orsa
