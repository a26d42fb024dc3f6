#pragma once
// A simulated device that the fake sequencer plugs in by itself, for programs that cannot be
// handed one: a program run under Wine, whose multimedia MIDI calls reach the sequencer through
// Wine's ALSA driver in the same process. ORSA_FAKE_ALSA_DEVICE holds the device's options as
// orsa-devsim takes them, for instance "--model 1 --refuse main:3:4"; unset or empty, nothing is
// plugged in. The device is a USB MIDI client that comes back under its own number after each
// reboot, at orsa-devsim's pace and heartbeat unless the options say otherwise.

namespace orsa::testing::fakealsa {

inline constexpr char kHostedDeviceVariable[] = "ORSA_FAKE_ALSA_DEVICE";

// Plugs the device in on the first call of the process, when the variable asks for one; options it
// cannot use are reported on standard error, and no device is plugged in. Never called with the
// fake's lock held.
void StartHostedDeviceOnce();

}  // namespace orsa::testing::fakealsa
