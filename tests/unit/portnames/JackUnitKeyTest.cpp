#include <gtest/gtest.h>

#include <string>

#include "platform/midi/jack/JackUnitKey.h"

namespace orsa::platform::midi {
namespace {

// The two ports of one unit share a key; units on other clients or under other names do not.
TEST(JackUnitKey, ThePortsOfOneUnitShareItsKey) {
  struct Case {
    const char* fullName;
    const char* listed;
    const char* key;
  };
  const Case cases[] = {
      // The simulator's two clients, the second numbered by JACK, and a second simulator.
      {"orsa-devsim:ORSA70M/ORSA70MX", "ORSA70M/ORSA70MX", "orsa-devsim:ORSA70M/ORSA70MX"},
      {"orsa-devsim-01:ORSA70M/ORSA70MX", "ORSA70M/ORSA70MX", "orsa-devsim:ORSA70M/ORSA70MX"},
      {"bench-2:ORSA70M/ORSA70MX", "ORSA70M/ORSA70MX", "bench-2:ORSA70M/ORSA70MX"},
      {"bench-2-01:ORSA70M/ORSA70MX", "ORSA70M/ORSA70MX", "bench-2:ORSA70M/ORSA70MX"},
      // A bridge: one client, the direction taken out of the listed name, colons in the port.
      {"Midi-Bridge:ORSA70M/X:(capture_0) ORSA70M/X MIDI 1", "ORSA70M/X:ORSA70M/X MIDI 1",
       "Midi-Bridge:ORSA70M/X:ORSA70M/X MIDI 1"},
      {"a2j:ORSA70M/X [24] (playback): ORSA70M/X MIDI 1", "ORSA70M/X [24]: ORSA70M/X MIDI 1",
       "a2j:ORSA70M/X [24]: ORSA70M/X MIDI 1"},
      // Not JACK's numbering: kept.
      {"synth-1:out", "out", "synth-1:out"},
      {"synth-0x:out", "out", "synth-0x:out"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JackUnitKey(c.fullName, c.listed), c.key) << c.fullName;
  }
}

}  // namespace
}  // namespace orsa::platform::midi
