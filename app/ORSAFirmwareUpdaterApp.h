#pragma once
// The application object: creates the engine, refuses to run beside another instance, claims each
// unit it opens for this process alone (app/DeviceLocks.h), and runs the updater window until it
// ends. The front end supplies the way the window is run.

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

  // Several instances may run, each on a unit of its own: InitInstance takes no program-wide
  // lock. Call before InitInstance.
  void AllowOtherInstances() { singleInstance_ = false; }
  // The unit is the process's own (the built-in simulated device), so no other updater can
  // reach it and it is not claimed. Call before InitInstance.
  void UseOwnDevice() { claimDevices_ = false; }

  // Takes the lock named after the application title (unless other instances are allowed),
  // installs the device claim and runs the window through `runWindow` until it ends. False, with
  // nothing shown, when another instance holds the lock.
  bool InitInstance(const std::function<void()>& runWindow);
  // Releases the program-wide lock and removes the device claim (the unit's lock stays held until
  // the process ends); runs whether or not the window ran.
  int ExitInstance();

  // String 57344.
  static std::wstring Title();

 private:
  bool singleInstance_ = true;
  bool claimDevices_ = true;
  std::unique_ptr<platform::SingleInstanceLock> instanceLock_;
};

}  // namespace orsa
