#pragma once
// The name a JACK port is listed under. A device on ALSA reaches JACK through a bridge that
// registers one JACK port per direction and names each after the device's ALSA port plus the
// direction, so the two halves of one device never carry equal names. The direction the port is
// listed in is taken out of its name again, so that both halves are listed under one name, as the
// driver contract wants; any other name is listed exactly as JACK reports it.
//
// The bridges' forms (short names, after JACK's "client:"), for ALSA client C, port P:
//   PipeWire up to 1.0      C:(capture_0) P       listed as  C:P  (the port's alias there)
//   PipeWire from 1.2       P (capture)           listed as  P
//   a2jmidid                C [20] (capture): P   listed as  C [20]: P
//   a2jmidid -u             C (capture): P        listed as  C: P
// "capture" marks the ports we read from (our inputs), "playback" those we write to (our
// outputs); a port is changed only by the word of the direction it is listed in.
//
// Only the direction is removed: the client, a2jmidid's client number and the ALSA port name all
// stay, so two devices never come to share a name.

#include <string>
#include <string_view>

#include "platform/midi/common/PortListing.h"

namespace orsa::platform::midi {

std::string BridgedPortName(std::string_view shortName, Direction direction);

}  // namespace orsa::platform::midi
