#pragma once
// The application object: creates the engine, refuses to run beside another instance, and runs
// the updater window until it ends. The front end supplies the way the window is run.

#include <functional>
#include <memory>
#include <string>

#include "platform/SingleInstance.h"

namespace orsa {

class CORSAFirmwareUpdaterApp {
 public:
  // Creates the engine and with it the MIDI port manager; install the MIDI driver first.
  CORSAFirmwareUpdaterApp();
  ~CORSAFirmwareUpdaterApp();
  CORSAFirmwareUpdaterApp(const CORSAFirmwareUpdaterApp&) = delete;
  CORSAFirmwareUpdaterApp& operator=(const CORSAFirmwareUpdaterApp&) = delete;

  // Takes the lock named after the application title and runs the window through `runWindow`
  // until it ends. False, with nothing shown, when another instance holds the lock.
  bool InitInstance(const std::function<void()>& runWindow);
  // Releases the lock; runs whether or not the window ran.
  int ExitInstance();

  // String 57344.
  static std::wstring Title();

 private:
  std::unique_ptr<platform::SingleInstanceLock> instanceLock_;
};

}  // namespace orsa
