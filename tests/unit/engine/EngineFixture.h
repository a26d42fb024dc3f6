#pragma once
// The process-wide engine on a VirtualBus driven by the virtual clock, with a window that records
// what it is posted.

#include <gtest/gtest.h>

#include <memory>

#include "engine/UpdateEngine.h"
#include "platform/MessageQueue.h"
#include "platform/VirtualClock.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"
#include "tests/common/protocol/FailingSendDriver.h"

namespace orsa::testing {

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::midi::SetDriver(driver);
    engine = &GetUpdateEngine();
  }
  void TearDown() override {
    DestroyUpdateEngine();
    platform::midi::SetDriver(nullptr);
  }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  platform::midi::VirtualBus bus{clock};
  std::shared_ptr<FailingSendDriver> driver =
      std::make_shared<FailingSendDriver>(bus.CreateDriver());
  platform::MessageQueue window;
  CUpdateEngine* engine = nullptr;
};

}  // namespace orsa::testing
