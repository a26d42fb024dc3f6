// The Qt window through a whole update of a simulated device on the in-process bus, in virtual
// time, on the offscreen platform: what each state shows, the component being written, Escape
// during the run, the final box, and screenshots of the states.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "app/BuiltInDevice.h"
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

// Real time a run may take; its virtual time passes much faster.
constexpr int kWatchdogMillis = 60000;

// What the user sees of the window at one moment.
struct Look {
  QString status;
  bool updateEnabled = false;
  bool progressEnabled = false;
  int progress = 0;
  bool closeEnabled = false;
  std::map<int32_t, bool> shown;
  std::map<int32_t, bool> bold;
  std::map<int32_t, QString> text;
};

class QtSimulatedUpdate : public ::testing::Test {
 protected:
  void SetUp() override { platform::midi::SetDriver(bus.CreateDriver()); }
  void TearDown() override {
    device.reset();
    platform::midi::SetDriver(nullptr);
  }

  void PowerOn(char model) {
    devsim::DeviceConfig config;
    config.model = model;
    device = std::make_unique<devsim::SimulatedDevice>(bus, config);
    device->PowerOn();
  }

  Look LookAt() const {
    Look look;
    look.status = Label(kIdStatus)->text();
    look.updateEnabled = window.Control(kIdUpdate)->isEnabled();
    auto* progress = static_cast<QProgressBar*>(window.Control(kIdProgress));
    look.progressEnabled = progress->isEnabled();
    look.progress = progress->value();
    look.closeEnabled = window.CloseEnabled();
    for (int32_t id : {kIdUpdate, kIdCancel, kIdMainLine, kIdDspLine, kIdSubLine, kIdMainIndicator,
                       kIdDspIndicator, kIdSubIndicator, kIdElapsed, kIdPercent, kIdRemaining}) {
      look.shown[id] = !window.Control(id)->isHidden();
    }
    for (int32_t id : {kIdStatus, kIdMainLine, kIdDspLine, kIdSubLine}) {
      look.bold[id] = window.Control(id)->font().weight() == QFont::Bold;
    }
    for (int32_t id : {kIdMainLine, kIdDspLine, kIdSubLine, kIdElapsed, kIdPercent, kIdRemaining}) {
      look.text[id] = Label(id)->text();
    }
    return look;
  }

  QLabel* Label(int32_t id) const { return static_cast<QLabel*>(window.Control(id)); }

  void Screenshot(const char* name) {
    const QString folder = QString::fromUtf8(ORSA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + "/" + name + ".png")) << name;
  }

  // Runs the window until it ends, closing it if the watchdog fires first.
  int Run() {
    GetUpdateEngine();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      ADD_FAILURE() << "the window did not end; status " << Label(kIdStatus)->text().toStdString();
      window.done(-1);
    });
    watchdog.start(kWatchdogMillis);
    return RunUpdaterDialog(window);
  }

  void Later(std::function<void()> action) { QTimer::singleShot(0, &window, std::move(action)); }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  platform::midi::VirtualBus bus{clock};
  std::unique_ptr<devsim::SimulatedDevice> device;
  UpdaterWindow window;
  testing::BoxWatcher boxes;
};

TEST_F(QtSimulatedUpdate, ShowsEachStateOfAWholeUpdateAndTheFinalBox) {
  PowerOn('2');
  std::optional<Look> ready, updating, dspCurrent, completedBox, afterCompleted;
  bool openAfterEscape = false;
  bool closeRefused = false;
  bool dspShot = false;

  boxes.OnShown([&](const testing::SeenBox& box) {
    if (box.text != "Update is successfully completed.") return;
    completedBox = LookAt();
    Screenshot("completed");
  });
  AfterEachMessage script(window, [&](const platform::PostedMessage& m) {
    if (m.message == UM_READY && !ready) {
      ready = LookAt();
      Screenshot("ready");
      Later([&] { QTest::mouseClick(window.Control(kIdUpdate), Qt::LeftButton); });
    } else if (m.message == UM_UPDATE) {
      updating = LookAt();
    } else if (m.message == UM_NOTIFY && m.wparam == kNotifyCurrentComponent && m.lparam == 1) {
      dspCurrent = LookAt();
      QTest::keyClick(&window, Qt::Key_Escape);
      closeRefused = !window.close();
      openAfterEscape = window.isVisible();
    } else if (m.message == UM_NOTIFY && m.wparam == kNotifyComponentProgress && m.lparam >= 50 &&
               dspCurrent && !dspShot) {
      // A tick of the one-second timer, so that the time labels show as they would by now.
      PostedMessageEvent tick({kWmTimer, 1, 0});
      static_cast<QObject&>(window).event(&tick);
      Screenshot("updating");
      dspShot = true;
    } else if (m.message == UM_COMPLETED) {
      afterCompleted = LookAt();
      Later([&] { QTest::keyClick(&window, Qt::Key_Escape); });
    }
  });

  Run();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "ORSA Kestrel Updater");

  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->status, "Ready for update.");
  EXPECT_TRUE(ready->bold[kIdStatus]);
  EXPECT_TRUE(ready->updateEnabled);
  EXPECT_TRUE(ready->closeEnabled);
  EXPECT_FALSE(ready->progressEnabled);
  EXPECT_FALSE(ready->shown[kIdCancel]);
  for (int32_t id : {kIdMainLine, kIdDspLine, kIdSubLine}) EXPECT_TRUE(ready->shown[id]) << id;
  for (int32_t id :
       {kIdMainIndicator, kIdDspIndicator, kIdSubIndicator, kIdElapsed, kIdPercent, kIdRemaining}) {
    EXPECT_FALSE(ready->shown[id]) << id;
  }
  EXPECT_EQ(ready->text[kIdMainLine], "Main :  v1.00  ->  v1.10");

  ASSERT_TRUE(updating);
  EXPECT_FALSE(updating->closeEnabled);
  EXPECT_FALSE(updating->updateEnabled);
  EXPECT_TRUE(updating->progressEnabled);
  for (int32_t id : {kIdElapsed, kIdPercent, kIdRemaining}) {
    EXPECT_TRUE(updating->shown[id]) << id;
    EXPECT_EQ(updating->text[id], "") << id;
  }

  ASSERT_TRUE(dspCurrent);
  EXPECT_TRUE(dspCurrent->bold[kIdDspLine]);
  EXPECT_FALSE(dspCurrent->bold[kIdMainLine]);
  EXPECT_FALSE(dspCurrent->bold[kIdSubLine]);
  EXPECT_TRUE(dspCurrent->shown[kIdDspIndicator]);
  EXPECT_FALSE(dspCurrent->shown[kIdMainIndicator]);
  EXPECT_FALSE(dspCurrent->shown[kIdSubIndicator]);
  EXPECT_TRUE(closeRefused);
  EXPECT_TRUE(openAfterEscape);
  EXPECT_TRUE(dspShot);

  // Escape during the run left it alone: it went on to the end.
  ASSERT_TRUE(completedBox);
  EXPECT_EQ(completedBox->status, "Update is completed.");
  EXPECT_EQ(completedBox->text[kIdPercent], "100%");
  EXPECT_TRUE(completedBox->shown[kIdElapsed]);
  EXPECT_FALSE(completedBox->closeEnabled);
  EXPECT_FALSE(completedBox->progressEnabled);
  EXPECT_EQ(completedBox->progress, 0);
  for (int32_t id : {kIdMainIndicator, kIdDspIndicator, kIdSubIndicator}) {
    EXPECT_FALSE(completedBox->shown[id]) << id;
  }
  const auto& finalBox = boxes.Boxes().back();
  EXPECT_EQ(finalBox.text, "Update is successfully completed.");
  EXPECT_EQ(finalBox.icon, QMessageBox::Information);
  EXPECT_EQ(finalBox.title, "ORSA Kestrel Updater");
  EXPECT_EQ(boxes.Boxes().size(), 1u);

  ASSERT_TRUE(afterCompleted);
  EXPECT_TRUE(afterCompleted->closeEnabled);
  EXPECT_FALSE(afterCompleted->updateEnabled);
  for (int32_t id : {kIdElapsed, kIdPercent, kIdRemaining}) {
    EXPECT_FALSE(afterCompleted->shown[id]) << id;
  }
  EXPECT_EQ(afterCompleted->text[kIdMainLine], "Main :  v1.10  ->  v1.10");
}

TEST_F(QtSimulatedUpdate, AModelOneDeviceShowsMainAndDspOnlyAndEscapeClosesWhenReady) {
  PowerOn('1');
  std::optional<Look> ready;
  AfterEachMessage script(window, [&](const platform::PostedMessage& m) {
    if (m.message != UM_READY) return;
    ready = LookAt();
    Later([&] { QTest::keyClick(&window, Qt::Key_Escape); });
  });
  Run();
  ASSERT_TRUE(ready);
  EXPECT_TRUE(ready->shown[kIdMainLine]);
  EXPECT_TRUE(ready->shown[kIdDspLine]);
  EXPECT_FALSE(ready->shown[kIdSubLine]);
  EXPECT_FALSE(window.isVisible());
}

// The demonstration's device (--simulate) in real time, on its own dispatcher thread: the window
// finds it and offers the update.
TEST(QtBuiltInDevice, IsFoundInRealTimeAndOffersTheUpdate) {
  BuiltInDevice device('1', devsim::TimingProfile::Fast());
  platform::midi::SetDriver(device.Driver());
  UpdaterWindow window;
  bool ready = false;
  AfterEachMessage script(window, [&](const platform::PostedMessage& m) {
    if (m.message != UM_READY) return;
    ready = window.Control(kIdUpdate)->isEnabled() && !window.Control(kIdMainLine)->isHidden() &&
            !window.Control(kIdDspLine)->isHidden() && window.Control(kIdSubLine)->isHidden();
    QTimer::singleShot(0, &window, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
  });
  QTimer::singleShot(kWatchdogMillis, &window, [&] { window.done(-1); });
  GetUpdateEngine();
  RunUpdaterDialog(window);
  platform::midi::SetDriver(nullptr);
  EXPECT_TRUE(ready);
}

}  // namespace
}  // namespace orsa::qt
