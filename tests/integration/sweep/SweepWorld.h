#pragma once
// One session of the sweep, everything on the virtual clock on the calling thread: a fresh
// simulated device behind the fault ports, the updater's driver behind the fault driver, and a
// fresh engine doing what the window does from its start to the end of an update run.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devsim/DeviceConfig.h"
#include "devsim/DeviceModel.h"
#include "engine/FirmwareImageTable.h"
#include "engine/UpdateEngine.h"
#include "platform/VirtualClock.h"
#include "platform/midi/virtual/VirtualBus.h"
#include "tests/common/update/UpdateFixture.h"
#include "tests/integration/sweep/DeviceFaultPorts.h"
#include "tests/integration/sweep/HostFaultDriver.h"
#include "tests/integration/sweep/SessionTrace.h"

namespace orsa::testing::sweep {

struct Scenario {
  std::string name;
  devsim::DeviceConfig config;
};
// The devices the sweep updates: each model with every component behind, one with only Main to
// rewrite, and two left in update mode by an interrupted run.
const std::vector<Scenario>& Scenarios();

// The images the updater carries for a model.
const CFirmwareImageTable& ImagesOf(char model);

struct SessionEnd {
  bool updated = false;
  int32_t error = 0;  // the first error shown; 0: none
  std::vector<int32_t> information;
  platform::Millis duration = 0;
  bool timedOut = false;
};

class SweepWorld {
 public:
  // A session that has not ended by then is taken for a hang.
  static constexpr platform::Millis kLongestSession = 5 * 60 * 1000;
  // A device that does not come back from a reboot is given up on after this long, as a front end
  // that must not wait for ever does.
  static constexpr platform::Millis kRebootSearchLimit = 60 * 1000;

  explicit SweepWorld(const Scenario& scenario);
  ~SweepWorld();
  SweepWorld(const SweepWorld&) = delete;
  SweepWorld& operator=(const SweepWorld&) = delete;

  // Start to the end of the update run, as the window goes: connect, load the model's images,
  // ask whether anything is to be done, update.
  SessionEnd RunSession();

  DeviceFaultPorts& Ports() { return *ports_; }
  HostFaultDriver& Driver() { return *driver_; }
  devsim::DeviceModel& Device() { return *device_; }
  CUpdateEngine& Engine() { return *engine_; }
  SessionTrace trace;

 private:
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_{clock_};
  platform::midi::VirtualBus bus_{clock_};
  std::shared_ptr<HostFaultDriver> driver_;
  std::shared_ptr<DeviceFaultPorts> ports_;
  std::shared_ptr<devsim::DeviceModel> device_;
  RecordingWindow window_;
  CUpdateEngine* engine_ = nullptr;
  int sessions_ = 0;
  bool inSession_ = false;
  bool hung_ = false;
};

}  // namespace orsa::testing::sweep
