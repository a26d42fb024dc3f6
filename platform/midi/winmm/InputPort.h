#pragma once
// One open multimedia MIDI input, with receive buffers of the backend's own kept queued with the
// system however many the caller lends: the system drops a System Exclusive message that arrives
// while no buffer is queued, and two messages can arrive within the moment the caller takes to
// queue its one buffer again (a device's heartbeat just before an acknowledgement). What the
// system's buffers bring is handed to the caller's buffers in order; while none is queued it is
// kept.

#include <windows.h>
// The multimedia declarations need windows.h first.
#include <mmsystem.h>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi::winmm {

// The calls of the driver interface for inputs, on the port objects made here.
MidiResult OpenInputPort(MidiInHandle* port, uint32_t id, MidiInProc callback, void* instance);
MidiResult PrepareInputBuffer(MidiInHandle port, MidiHeader* header);
MidiResult UnprepareInputBuffer(MidiInHandle port, MidiHeader* header);
MidiResult AddInputBuffer(MidiInHandle port, MidiHeader* header);
MidiResult StartInputPort(MidiInHandle port);
MidiResult StopInputPort(MidiInHandle port);
MidiResult ResetInputPort(MidiInHandle port);
MidiResult CloseInputPort(MidiInHandle port);

}  // namespace orsa::platform::midi::winmm
