#pragma once
// The system's MIDIHDR behind each of the caller's MidiHeader: prepared with the system, pointing
// at the caller's data, and pointing back at the caller's header through dwUser so that the
// callbacks can report on the caller's header without a lookup.

#include <windows.h>
// The multimedia declarations need windows.h first.
#include <mmsystem.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi::winmm {

class SystemHeaders {
 public:
  // The system header of `header`, or nullptr when it has not been prepared.
  MIDIHDR* Find(MidiHeader* header);
  // A new system header for `header`, not yet tracked.
  static std::unique_ptr<MIDIHDR> Make(MidiHeader* header);
  void Insert(MidiHeader* header, std::unique_ptr<MIDIHDR> system);
  void Erase(MidiHeader* header);

  // The caller's header of a system header handed to a callback, its counters brought up to date.
  static MidiHeader* Report(MIDIHDR* system);

 private:
  // Held only around the map itself, never across a system call: the callbacks run on the
  // system's thread and may prepare headers while the caller's thread is inside a reset.
  std::mutex mutex_;
  std::map<MidiHeader*, std::unique_ptr<MIDIHDR>> headers_;
};

// Copies the system's view of a header (flags, bytes recorded) onto the caller's header.
void CopyState(const MIDIHDR& system, MidiHeader& header);

}  // namespace orsa::platform::midi::winmm
