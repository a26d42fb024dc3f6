#pragma once
// The page's Web MIDI calls (webmidi.js). Directions: 0 inputs, 1 outputs.

#include <cstdint>

extern "C" {
// Lists the connected ports of a direction; returns their number.
int orsa_webmidi_list(int direction);
// Port `index` of the last listing: what 0 its name, 1 its id. A malloc'd string, null past the
// end.
char* orsa_webmidi_listed(int direction, int index, int what);
// Opens the connected port with this id; its handle, 0 when it is not there.
int orsa_webmidi_open(int direction, const char* id);
void orsa_webmidi_close(int handle);
// 0 when the browser took the message.
int orsa_webmidi_send(int handle, const uint8_t* bytes, uint32_t length);
// Length of the oldest received message; 0 when none waits.
uint32_t orsa_webmidi_pending_length();
// Takes the oldest received message into `bytes`; returns its port's handle.
int orsa_webmidi_take(uint8_t* bytes);
}
