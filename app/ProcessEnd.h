#pragma once
// How a window program ends when its window closed while a worker was still inside a call into
// the MIDI system: at once, without running destructors, which would free what that worker uses.

namespace orsa {

[[noreturn]] void EndProcessLeavingWorker(int status);

}  // namespace orsa
