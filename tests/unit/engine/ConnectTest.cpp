/*
 * Runs the engine's connect step against scripted peers on a virtual bus. A test chooses when a
 * device appears and how it answers, then checks the times at which the driver's inputs were
 * listed, the messages posted to the window and the list of installed firmware. After posting an
 * error the engine waits on its notification event, as if for a message box to be closed, so tests
 * that run on a single thread set that event beforehand. The last test uses the real clock with
 * its own driver, and cleans up the engine itself.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "engine/WindowMessages.h"
#include "platform/Event.h"
#include "platform/RealClock.h"
#include "platform/midi/DefaultDriver.h"
#include "tests/common/protocol/ScriptedPeer.h"
#include "tests/unit/engine/EngineFixture.h"

namespace orsa {
namespace {

using orsa::testing::Bytes;
using orsa::testing::CommandMessage;
using orsa::testing::HeartbeatMessage;
using orsa::testing::ScriptedPeer;

using ConnectTest = orsa::testing::EngineFixture;

TEST_F(ConnectTest, WithoutADeviceSearchesEveryTenSecondsUntilCancelled) {
  // Falls between the searches at 20000 and 30000, so the cancelling has to cut a pause short.
  clock.Post(25000, [this] { engine->cancelFlag = true; });
  EXPECT_EQ(ConnectWorker(&window), 0u);
  EXPECT_EQ(driver->inputListings, (std::vector<platform::Millis>{0, 10000, 20000}));
  // The pause ends within a millisecond of the cancelling instead of lasting until 30000.
  EXPECT_LE(clock.Now() - 25000, 1);
  EXPECT_TRUE(window.Empty());
}

TEST_F(ConnectTest, AlreadyCancelledSearchesNothing) {
  engine->cancelFlag = true;
  EXPECT_FALSE(engine->Connect(&window));
  EXPECT_TRUE(driver->inputListings.empty());
}

TEST_F(ConnectTest, ADeviceIsReportedWithItsInstalledVersions) {
  ScriptedPeer device(bus);
  device.script = [](ScriptedPeer& d, const Bytes& m) {
    if (ScriptedPeer::CommandOf(m) == 0x01) d.Send(HeartbeatMessage(0x32), 3);
    if (ScriptedPeer::CommandOf(m) == 0x21) {
      // The value goes out as two bytes of seven bits, high one first. Using the address as the
      // low byte gives each component a version of its own: 0x72 reports 128 + 114 = 242.
      d.Send(CommandMessage(ScriptedPeer::AddressOf(m), 0x61, 0x01, ScriptedPeer::AddressOf(m)), 2);
    }
  };
  EXPECT_EQ(ConnectWorker(&window), 0u);
  const platform::PostedMessage result = window.Take();
  EXPECT_EQ(result.message, UM_CONNECT_RESULT);
  EXPECT_EQ(result.wparam, 1u);
  EXPECT_TRUE(window.Empty());
  ASSERT_EQ(engine->installedFirmwareList.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The list runs from kind 2 down to kind 0, matching the addresses 0x72, 0x71 and 0x70.
    EXPECT_EQ(engine->installedFirmwareList[i].kind, 2 - i);
    EXPECT_EQ(engine->installedFirmwareList[i].version, 128 + 0x72 - i);
  }
}

TEST_F(ConnectTest, ADeviceFoundAfterASearchIsConnected) {
  // The peer joins the bus when it is constructed, so an optional lets the device be plugged in
  // later.
  std::optional<ScriptedPeer> device;
  clock.Post(15000, [&] {
    device.emplace(bus);
    device->script = [](ScriptedPeer& d, const Bytes& m) {
      if (ScriptedPeer::CommandOf(m) == 0x01) d.Send(HeartbeatMessage(0x31), 1);
      if (ScriptedPeer::CommandOf(m) == 0x21) {
        d.Send(CommandMessage(ScriptedPeer::AddressOf(m), 0x61, 0x00, 0x07), 1);
      }
    };
  });
  engine->notificationEvent.Set();  // an unexpected error box would close at once
  EXPECT_TRUE(engine->Connect(&window));
  EXPECT_EQ(driver->inputListings, (std::vector<platform::Millis>{0, 10000, 20000}));
  // A device whose heartbeat says 0x31 gives two entries, where 0x32 gave three.
  EXPECT_EQ(engine->installedFirmwareList.size(), 2u);
}

// A bounded search keeps its 10-second cadence and looks once more when its bound runs out; the
// device plugged in meanwhile is found there.
struct BoundedSearchCase {
  const char* name;
  platform::Millis limit;
  std::optional<platform::Millis> pluggedAt;  // none: no device at all
  // When each search is expected. With a limit of 25000 the last one comes at the bound, 5 seconds
  // after the one before; with 10000 the bound falls on a regular search and only one is made.
  std::vector<platform::Millis> searches;
};

void PrintTo(const BoundedSearchCase& c, std::ostream* os) {
  *os << c.name;
}

class BoundedSearchTest : public orsa::testing::EngineFixture,
                          public ::testing::WithParamInterface<BoundedSearchCase> {};

TEST_P(BoundedSearchTest, SearchesOnceMoreAtTheBound) {
  const BoundedSearchCase& c = GetParam();
  std::optional<ScriptedPeer> device;
  const auto plugIn = [&] {
    device.emplace(bus);
    device->script = [](ScriptedPeer& d, const Bytes& m) {
      if (ScriptedPeer::CommandOf(m) == 0x01) d.Send(HeartbeatMessage(0x31), 1);
      if (ScriptedPeer::CommandOf(m) == 0x21)
        d.Send(CommandMessage(ScriptedPeer::AddressOf(m), 0x61, 0x00, 0x07), 1);
    };
  };
  // Plugged in directly, so that the device is there before the first search at time 0. An empty
  // optional does not equal 0, so the cases without a device pass this by.
  if (c.pluggedAt == 0) {
    plugIn();
  } else if (c.pluggedAt) {
    clock.Post(*c.pluggedAt, plugIn);
  }
  engine->connectSearchLimit = c.limit;
  engine->notificationEvent.Set();  // an unexpected error box would close at once
  EXPECT_EQ(engine->Connect(&window), c.pluggedAt.has_value());
  EXPECT_EQ(driver->inputListings, c.searches);
  EXPECT_EQ(engine->searchRanOut.load(), !c.pluggedAt.has_value());
  // Connect only returns its result; posting it to the window is left to ConnectWorker.
  EXPECT_TRUE(window.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedSearchTest,
    ::testing::Values(
        BoundedSearchCase{"ZeroFindsADeviceAlreadyThere", 0, 0, {0}},
        BoundedSearchCase{"ZeroWithoutADeviceSearchesOnce", 0, std::nullopt, {0}},
        BoundedSearchCase{"FiveSecondsFindsADevicePluggedInAtOne", 5000, 1000, {0, 5000}},
        BoundedSearchCase{"TenSecondsFindsADevicePluggedInAtFour", 10000, 4000, {0, 10000}},
        BoundedSearchCase{"TenSecondsWithoutADevice", 10000, std::nullopt, {0, 10000}},
        BoundedSearchCase{
            "KeepsItsCadenceBeforeTheBound", 25000, std::nullopt, {0, 10000, 20000, 25000}},
        BoundedSearchCase{"FindsADeviceAtARegularSearch", 25000, 15000, {0, 10000, 20000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectTest, ASilentDeviceGivesOneErrorAndTheResultOnlyAfterTheBoxIsClosed) {
  // Has no script, so the device is found on the bus but answers nothing.
  ScriptedPeer device(bus);
  // Needs a thread of its own, because the worker blocks after the error until the event is set
  // below.
  std::thread worker(ConnectWorker, &window);
  const platform::PostedMessage error = window.Take();
  EXPECT_EQ(error.message, UM_NOTIFY);
  EXPECT_EQ(error.wparam, kNotifyError);
  EXPECT_EQ(error.lparam, 1001);
  // The result must hold back while the box is open.
  EXPECT_FALSE(window.TakeFor(100).has_value());
  engine->notificationEvent.Set();
  const platform::PostedMessage result = window.Take();
  worker.join();
  EXPECT_EQ(result.message, UM_CONNECT_RESULT);
  EXPECT_EQ(result.wparam, 0u);
  EXPECT_TRUE(window.Empty());
  // The wait has used the event up, so a later error would wait for its own box again.
  EXPECT_FALSE(engine->notificationEvent.IsSet());
}

TEST_F(ConnectTest, FailuresOtherThanNumberedErrorsAreReportedAs1017) {
  // Throws from inside the search, with an exception that carries no error number.
  driver->onInputCount = [] { throw std::runtime_error("port listing failed"); };
  engine->notificationEvent.Set();  // the box is closed at once
  EXPECT_FALSE(engine->Connect(&window));
  const platform::PostedMessage error = window.Take();
  EXPECT_EQ(error.wparam, kNotifyError);
  EXPECT_EQ(error.lparam, 1017);
}

TEST_F(ConnectTest, NoResultIsPostedOnceTheWindowIsClosing) {
  ScriptedPeer device(bus);
  device.Send(HeartbeatMessage(0x31));
  device.script = [this](ScriptedPeer& d, const Bytes& m) {
    // Cancels while the engine is waiting for an answer and then answers all the same, so the
    // worker ends with a device there but must not post.
    engine->cancelFlag = true;
    d.Send(CommandMessage(ScriptedPeer::AddressOf(m), 0x61, 0x00, 0x07), 1);
  };
  EXPECT_EQ(ConnectWorker(&window), 0u);
  EXPECT_TRUE(window.Empty());
  // A missing window is accepted too; the cancel flag is still set from above.
  EXPECT_EQ(ConnectWorker(nullptr), 0u);
}

// On the real clock the search's 10-second pause is woken by the close, not looked at every
// millisecond: the worker ends long before the next search would be due.
TEST(ConnectInRealTime, CancellingEndsThePauseBetweenSearchesAtOnce) {
  platform::RealClock& clock = platform::RealClock::Instance();
  platform::ScopedClock scopedClock{clock};
  auto driver =
      std::make_shared<orsa::testing::FailingSendDriver>(platform::midi::CreateNullDriver());
  platform::ManualResetEvent searched{false};
  // Tells the test that the first search has begun.
  driver->onInputCount = [&] { searched.Set(); };
  platform::midi::SetDriver(driver);
  CUpdateEngine& engine = GetUpdateEngine();
  platform::MessageQueue window;
  const platform::Millis start = clock.Now();
  std::thread worker(ConnectWorker, &window);
  // Cancelling before this could prevent the first search altogether, and the listing count below
  // would be 0 instead of 1.
  ASSERT_TRUE(searched.WaitFor(60000));
  engine.Cancel();
  worker.join();
  EXPECT_LT(clock.Now() - start, 10000);
  EXPECT_EQ(driver->inputListings.size(), 1u);
  EXPECT_TRUE(window.Empty());
  // The engine is shared by the whole program, so it is destroyed here, after the worker has been
  // joined and before the driver is taken away.
  DestroyUpdateEngine();
  platform::midi::SetDriver(nullptr);
}

}  // namespace
}  // namespace orsa
