/*
 * Builds a simulated device and an updater on one virtual bus, with the fault-injecting driver and
 * ports between them, and runs whole sessions the way the window would: connect, compare versions,
 * update. The driver and the engine are process-wide, so only one world can be in use at a time.
 * Device, engine and message count live on from one session to the next, which lets a clean
 * session follow a faulted one.
 */
#include "tests/integration/sweep/SweepWorld.h"

#include <map>

#include "app/ORSAFirmwareUpdaterDialog.h"
#include "devsim/VirtualBusPorts.h"
#include "engine/WindowMessages.h"
#include "platform/GenericException.h"
#include "tests/integration/sweep/Expectations.h"

namespace orsa::testing::sweep {
namespace {

using devsim::Component;

// Paced like a device, not instantly: an answer takes a little while, so that a repeated answer
// can arrive while the updater already waits for the next one.
devsim::TimingProfile SweepProfile() {
  devsim::TimingProfile profile;
  profile.name = "sweep";
  profile.replyDelay = 2;
  profile.writeDuration = {2487 * 2, 293 * 2, 2487 * 2};
  profile.eraseDuration = {40, 20, 40};
  profile.restartDuration = 200;
  profile.rebootDuration = 3000;
  return profile;
}

devsim::DeviceConfig MakeDevice(char model, std::array<int, devsim::kMaxComponents> modes,
                                std::array<bool, devsim::kMaxComponents> current) {
  devsim::DeviceConfig config;
  config.model = model;
  config.profile = SweepProfile();
  config.modes = modes;
  for (int k = 0; k < devsim::kMaxComponents; ++k) {
    const FirmwareImage* image = ImagesOf(model).FindImage(k);
    // A component that is not current, or has no image for this model, keeps the configuration's
    // default version.
    if (current[k] && image != nullptr) config.versions[k] = image->version;
  }
  return config;
}

}  // namespace

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"model 1, all behind", MakeDevice('1', {0, 0, 0}, {false, false, false})},
      {"model 2, all behind", MakeDevice('2', {0, 0, 0}, {false, false, false})},
      {"model 2, only Main behind", MakeDevice('2', {0, 0, 0}, {false, true, true})},
      {"model 1, left in update mode", MakeDevice('1', {1, 1, 0}, {false, true, false})},
      {"model 2, Sub left in update mode", MakeDevice('2', {0, 0, 1}, {false, true, true})},
  };
  return scenarios;
}

const CFirmwareImageTable& ImagesOf(char model) {
  // Loaded once per model; map entries stay in place, so the references handed out remain valid.
  static std::map<char, CFirmwareImageTable> tables;
  auto [entry, added] = tables.try_emplace(model);
  if (added) entry->second.LoadImages(model);
  return entry->second;
}

SweepWorld::SweepWorld(const Scenario& scenario)
    : driver_(std::make_shared<HostFaultDriver>(bus_.CreateDriver())),
      ports_(std::make_shared<DeviceFaultPorts>(std::make_shared<devsim::VirtualBusPorts>(bus_),
                                                bus_.Scheduler(), trace)) {
  device_ = devsim::DeviceModel::Create(bus_.Scheduler(), ports_, scenario.config);
  device_->GetTranscript().SetKeeping(false);
  device_->PowerOn();
  platform::midi::SetDriver(driver_);
  // An engine left from before would bring its marks and model into this world. The new one is
  // fetched only after the driver is set and the device is on.
  DestroyUpdateEngine();
  engine_ = &GetUpdateEngine();
  engine_->rebootSearchLimit = kRebootSearchLimit;
}

SweepWorld::~SweepWorld() {
  // The engine goes first, while the driver and the device it works with are still there.
  DestroyUpdateEngine();
  device_->PowerOff();
  platform::midi::SetDriver(nullptr);
}

SessionEnd SweepWorld::RunSession() {
  // The posts are read back at the end as this session's results, so none of an earlier session
  // may remain.
  window_.posts.clear();
  const int session = ++sessions_;
  hung_ = false;
  const platform::Millis start = clock_.Now();
  // A session past its time is stopped the one way the user can stop one, so that the sweep
  // goes on and reports it.
  clock_.Post(kLongestSession, [this, session] {
    // The timer outlives a session that ends early. If session 1's timer fires during session 2,
    // the numbers differ and it does nothing; between sessions inSession_ stops it.
    if (session != sessions_ || !inSession_) return;
    hung_ = true;
    engine_->cancelFlag = true;
  });
  inSession_ = true;

  SessionEnd end;
  if (engine_->Connect(&window_)) {
    engine_->BuildNewFirmwareList();
    // Stays -1 when no Main is listed.
    int32_t main = -1;
    for (const ComponentVersion& entry : engine_->installedFirmwareList)
      if (entry.kind == 0) main = entry.version;
    bool checked = true;
    if (SupportedMain(main)) {
      try {
        engine_->IsUpToDate();
      } catch (const CGenericException& e) {
        // Posted like the engine's own errors, so that the code below finds it as the session's
        // error; the update run is then skipped.
        window_.Post(UM_NOTIFY, kNotifyError, e.Code());
        checked = false;
      }
    }
    if (checked) {
      // Noted before the run sends anything, so the count received so far is the number of the
      // run's first message.
      trace.Note(clock_.Now(), ports_->Received(), kUpdateRunNote);
      end.updated = engine_->RunUpdate(&window_);
    }
  }
  const std::vector<int32_t> errors = window_.Values(kNotifyError);
  // The first error posted is the session's end; later ones are ignored.
  end.error = errors.empty() ? 0 : errors.front();
  end.information = window_.Values(kNotifyInformation);
  end.duration = clock_.Now() - start;
  end.timedOut = hung_;
  inSession_ = false;
  // The engine is used again by the next session, which must not begin with a cancel still set.
  engine_->cancelFlag = false;
  return end;
}

}  // namespace orsa::testing::sweep
