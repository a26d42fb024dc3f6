// The Qt window with its logic and a simulated device (in virtual time, on the offscreen
// platform) when the user's input piles up: presses handled in one go, before the messages they
// posted, as when the window's thread was busy for a moment.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/DialogControls.h"
#include "app/qt/RunUpdaterDialog.h"
#include "app/qt/UpdaterWindow.h"
#include "devsim/SimulatedDevice.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/VirtualClock.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"
#include "tests/common/qt/AfterEachMessage.h"
#include "tests/common/qt/BoxWatcher.h"

namespace orsa::qt {
namespace {

using testing::AfterEachMessage;

// Real time a whole run may take; its virtual time passes much faster.
constexpr std::chrono::seconds kRealTimeLimit{60};

// Ends the process when the window's thread is stuck for longer than the limit: a blocked
// window's thread runs no timer that could report it.
class StuckWindowGuard {
 public:
  StuckWindowGuard()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, kRealTimeLimit, [this] { return finished_; })) {
            std::fputs("FAILED: the window's thread stopped answering\n", stderr);
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
          }
        }) {}
  ~StuckWindowGuard() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

class BatchedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::midi::SetDriver(bus.CreateDriver());
    devsim::DeviceConfig config;
    config.model = '2';
    device = std::make_unique<devsim::SimulatedDevice>(bus, config);
    device->PowerOn();
  }
  void TearDown() override {
    device.reset();
    DestroyUpdateEngine();
    platform::midi::SetDriver(nullptr);
  }

  int Run() {
    GetUpdateEngine();
    StuckWindowGuard guard;
    return RunUpdaterDialog(window);
  }
  void Later(std::function<void()> action) { QTimer::singleShot(0, &window, std::move(action)); }
  void ClickUpdate() { QTest::mouseClick(window.Control(kIdUpdate), Qt::LeftButton); }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  platform::midi::VirtualBus bus{clock};
  std::unique_ptr<devsim::SimulatedDevice> device;
  UpdaterWindow window;
  testing::BoxWatcher boxes;
};

TEST_F(BatchedInput, TwoUpdateClicksInOneBatchRunOnceAndTheWindowClosesAfterwards) {
  int updatesHandled = 0;
  int runsEnded = 0;
  bool clicked = false;
  AfterEachMessage script(window, [&](const platform::PostedMessage& m) {
    if (m.message == UM_READY && !clicked) {
      clicked = true;
      // Both clicks are handled before the first UM_UPDATE they posted.
      Later([&] {
        ClickUpdate();
        ClickUpdate();
      });
    } else if (m.message == UM_UPDATE) {
      ++updatesHandled;
    } else if (m.message == UM_UPDATE_RESULT) {
      ++runsEnded;
    } else if (m.message == UM_COMPLETED) {
      Later([&] { QTest::keyClick(&window, Qt::Key_Escape); });
    }
  });

  Run();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(updatesHandled, 2);
  EXPECT_EQ(runsEnded, 1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Update is successfully completed.");
  EXPECT_FALSE(UpdateEngineExists());
}

TEST_F(BatchedInput, EscapeRightAfterUpdateIsRefusedAndTheRunCompletes) {
  bool clicked = false;
  bool completed = false;
  bool endedEarly = false;
  AfterEachMessage script(window, [&](const platform::PostedMessage& m) {
    if (m.message == UM_READY && !clicked) {
      clicked = true;
      Later([&] {
        ClickUpdate();
        QTest::keyClick(&window, Qt::Key_Escape);
      });
    } else if (m.message == UM_CLOSE && !completed) {
      endedEarly = !window.isVisible();
    } else if (m.message == UM_COMPLETED) {
      completed = true;
      Later([&] { QTest::keyClick(&window, Qt::Key_Escape); });
    }
  });

  Run();
  EXPECT_TRUE(completed);
  EXPECT_FALSE(endedEarly);
  EXPECT_FALSE(window.isVisible());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Update is successfully completed.");
}

}  // namespace
}  // namespace orsa::qt
