// The window's close destroys the engine while a connected device keeps talking: its heartbeats
// reach the input's handler, whose context is the engine, on the MIDI callback thread. Nothing may
// arrive there once the engine is freed (AddressSanitizer reports any such write).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devsim/SimulatedDevice.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/MessageQueue.h"
#include "platform/VirtualClock.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa {
namespace {

// Each round leaves a short moment in which a heartbeat could land in the freed engine; enough
// rounds make hitting it all but certain.
constexpr int kRounds = 200;
constexpr platform::Millis kHeartbeatPeriod = 1;
// Heartbeats handled on the callback thread before the engine is destroyed.
constexpr uint64_t kHeartbeatsBeforeClose = 50;

TEST(EngineTeardown, HeartbeatsArrivingWhileTheEngineIsDestroyedReachNothingFreed) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    platform::VirtualClock clock;
    platform::ScopedClock scopedClock{clock};
    platform::midi::VirtualBus bus{clock};
    platform::midi::SetDriver(bus.CreateDriver());
    devsim::DeviceConfig config;
    config.model = '2';
    config.heartbeatPeriod = kHeartbeatPeriod;
    devsim::SimulatedDevice device(bus, config);
    device.PowerOn();

    CUpdateEngine& engine = GetUpdateEngine();
    engine.notificationEvent.Set();  // any error box is closed at once
    platform::MessageQueue window;
    ConnectWorker(&window);
    const std::optional<platform::PostedMessage> result = window.TryTake();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->message, UM_CONNECT_RESULT);
    ASSERT_EQ(result->wparam, 1u);

    // The callback thread: it moves virtual time as fast as it can, so a heartbeat arrives every
    // few microseconds of real time.
    std::atomic<bool> stop{false};
    std::thread callbackThread([&] {
      while (!stop) clock.Advance(kHeartbeatPeriod);
    });
    const uint64_t waitsAtStart = clock.WaitCount();
    while (clock.WaitCount() - waitsAtStart < kHeartbeatsBeforeClose) std::this_thread::yield();
    DestroyUpdateEngine();
    stop = true;
    callbackThread.join();
    EXPECT_FALSE(UpdateEngineExists());
    platform::midi::SetDriver(nullptr);
  }
}

}  // namespace
}  // namespace orsa
