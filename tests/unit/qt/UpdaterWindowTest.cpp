#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <thread>
#include <vector>

#include "app/DialogControls.h"
#include "app/qt/UpdaterWindow.h"
#include "tests/common/qt/BoxWatcher.h"

namespace orsa::qt {
namespace {

// A window whose handler only records what reaches it, and on which thread.
class RecordingWindow : public ::testing::Test {
 protected:
  RecordingWindow() {
    window.SetMessageHandler([this](const platform::PostedMessage& message) {
      received.push_back(message);
      onWindowThread = onWindowThread && QThread::currentThread() == window.thread();
    });
  }

  bool Received(uint32_t message, uintptr_t wparam) const {
    for (const auto& m : received) {
      if (m.message == message && m.wparam == wparam) return true;
    }
    return false;
  }

  UpdaterWindow window;
  std::vector<platform::PostedMessage> received;
  bool onWindowThread = true;
};

TEST_F(RecordingWindow, PostsFromWorkersArriveInOrderOnTheWindowsThread) {
  constexpr int kPerThread = 200;
  auto post = [this](uintptr_t first) {
    for (int i = 0; i < kPerThread; ++i) {
      EXPECT_TRUE(window.Handle()->Post(platform::kWmUser + 1, first + i, -i));
    }
  };
  std::thread a(post, 0);
  std::thread b(post, 1000);
  a.join();
  b.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2 * kPerThread; }));
  EXPECT_TRUE(onWindowThread);
  // Each worker's messages keep their order, and their values.
  uintptr_t nextA = 0, nextB = 1000;
  for (const auto& m : received) {
    uintptr_t& next = m.wparam < 1000 ? nextA : nextB;
    EXPECT_EQ(m.wparam, next);
    EXPECT_EQ(m.lparam, -static_cast<intptr_t>(m.wparam % 1000));
    ++next;
  }
}

TEST_F(RecordingWindow, EscapeAndCloseRequestsAreTheCancelCommandAndDoNotCloseByThemselves) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::keyClick(&window, Qt::Key_Escape);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, kWmCommand);
  EXPECT_EQ(received[0].wparam, static_cast<uintptr_t>(kIdCancel));

  // The logic decides: a handler that does not end the dialog keeps it open.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(received.size(), 2u);
  EXPECT_TRUE(Received(kWmCommand, kIdCancel));
}

TEST_F(RecordingWindow, UpdateButtonAndEnterGiveTheUpdateCommandOnlyWhileEnabled) {
  window.Show(kIdCancel, false);  // as the window's logic does
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* update = qobject_cast<QPushButton*>(window.Control(kIdUpdate));
  window.Enable(kIdUpdate, false);
  QTest::mouseClick(update, Qt::LeftButton);
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_TRUE(received.empty());

  window.Enable(kIdUpdate, true);
  QTest::mouseClick(update, Qt::LeftButton);
  QTest::keyClick(&window, Qt::Key_Return);
  ASSERT_EQ(received.size(), 2u);
  for (const auto& m : received) {
    EXPECT_EQ(m.message, kWmCommand);
    EXPECT_EQ(m.wparam, static_cast<uintptr_t>(kIdUpdate));
  }
}

TEST_F(RecordingWindow, GreyingCloseKeepsTheWindowShownAndReachesThePlatformWindow) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.EnableClose(false);
  EXPECT_FALSE(window.CloseEnabled());
  EXPECT_FALSE(window.windowHandle()->flags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(window.isVisible());  // not hidden and re-created, which would end a modal loop
  window.EnableClose(true);
  EXPECT_TRUE(window.CloseEnabled());
  EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(RecordingWindow, TimerTicksCarryTheirIdUntilKilled) {
  window.SetTimer(1, 5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 2; }));
  for (const auto& m : received) {
    EXPECT_EQ(m.message, kWmTimer);
    EXPECT_EQ(m.wparam, 1u);
  }
  window.KillTimer(1);
  received.clear();
  QTest::qWait(30);
  EXPECT_TRUE(received.empty());
}

TEST_F(RecordingWindow, ControlsTakeTextVisibilityStateAndWeightById) {
  window.SetText(kIdStatus, L"Connecting...");
  window.SetText(kIdUpdate, L"Update");
  EXPECT_EQ(qobject_cast<QLabel*>(window.Control(kIdStatus))->text(), "Connecting...");
  EXPECT_EQ(qobject_cast<QPushButton*>(window.Control(kIdUpdate))->text(), "Update");

  window.SetBold(kIdDspLine, true);
  EXPECT_EQ(window.Control(kIdDspLine)->font().weight(), QFont::Bold);
  window.SetBold(kIdDspLine, false);
  EXPECT_EQ(window.Control(kIdDspLine)->font().weight(), QFont::Normal);

  window.Show(kIdElapsed, false);
  EXPECT_TRUE(window.Control(kIdElapsed)->isHidden());
  window.Enable(kIdProgress, false);
  EXPECT_FALSE(window.Control(kIdProgress)->isEnabled());
  window.SetProgress(42);
  EXPECT_EQ(qobject_cast<QProgressBar*>(window.Control(kIdProgress))->value(), 42);

  // Ids the window does not have are ignored.
  window.SetText(4711, L"x");
  window.Show(4711, true);
}

TEST_F(RecordingWindow, BoxesAreOwnedByTheWindowWithTheTitleOneOkAndTheirIcon) {
  testing::BoxWatcher watcher;
  window.ShowBox({L"MIDI Open Error. (1000)", BoxIcon::kError, 143, 1000});
  window.ShowBox({L"Update is successfully completed.", BoxIcon::kInformation, 171, {}});
  ASSERT_EQ(watcher.Boxes().size(), 2u);
  const auto& error = watcher.Boxes()[0];
  EXPECT_EQ(error.text, "MIDI Open Error. (1000)");
  EXPECT_EQ(error.title, "ORSA Kestrel Updater");
  EXPECT_EQ(error.icon, QMessageBox::Critical);
  EXPECT_EQ(error.buttons.size(), 1);
  EXPECT_EQ(error.owner, &window);
  EXPECT_EQ(watcher.Boxes()[1].icon, QMessageBox::Information);
}

}  // namespace
}  // namespace orsa::qt
