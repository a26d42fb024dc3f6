// GoogleTest's main with a QApplication around the tests: widgets need one on the thread that
// runs them. The tests draw offscreen, also when CTest lists them without their environment.

#include <gtest/gtest.h>

#include <QApplication>

#if defined(__SANITIZE_THREAD__)
// The distribution's Qt libraries are not instrumented and lock with futexes of their own (QMutex,
// QWaitCondition): ThreadSanitizer sees neither how an event posted by a worker is handed to the
// window's thread through Qt's posted-event queue nor Qt's own thread pool. The window logic's and
// the engine's threading is checked without Qt by the window's and engine's own tests.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\n"
         "race:libQt6Gui.so\n"
         "race:libQt6Widgets.so\n";
}
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
