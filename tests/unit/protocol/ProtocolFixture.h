#pragma once
// A protocol object connected through the real port manager to a scripted device on a VirtualBus
// driven by the virtual clock: every wait runs in exact virtual time on the test's thread.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "midi/DeviceDiscovery.h"
#include "midi/MidiPortManager.h"
#include "platform/VirtualClock.h"
#include "platform/midi/MidiDriver.h"
#include "protocol/DeviceProtocol.h"
#include "tests/common/protocol/ScriptedPeer.h"

namespace orsa::testing {

// Counts its ticks; with a step period, asks for a tick that long after the last one, as the
// countdown of the progress estimate does.
class CountingTicker final : public protocol::IProgressTicker {
 public:
  void Tick(int32_t component, int32_t block) override {
    ++ticks;
    if (component != -1 || block != -1) ++blockTicks;
    lastTick = platform::Clock().Now();
  }
  std::optional<platform::Millis> TickDue() const override {
    if (!stepPeriod) return std::nullopt;
    return lastTick + *stepPeriod;
  }
  int ticks = 0;
  int blockTicks = 0;
  std::optional<platform::Millis> stepPeriod;
  platform::Millis lastTick = 0;
};

class ProtocolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::midi::SetDriver(bus.CreateDriver());
    CreateMidiPortManager();
    ASSERT_TRUE(FindAndOpenDevice(&protocol::CDeviceProtocol::RouteIncomingMessage, &protocol));
  }
  void TearDown() override {
    DestroyMidiPortManager();
    platform::midi::SetDriver(nullptr);
  }

  platform::Millis Now() { return clock.Now(); }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  platform::midi::VirtualBus bus{clock};
  ScriptedPeer peer{bus};
  CountingTicker ticker;
  protocol::CDeviceProtocol protocol{ticker};
};

}  // namespace orsa::testing
