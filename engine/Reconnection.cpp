#include "engine/ErrorCodes.h"
#include "engine/NotifyWindow.h"
#include "engine/UpdateEngine.h"
#include "engine/UpdatePhase.h"
#include "engine/WindowMessages.h"
#include "midi/DeviceDiscovery.h"
#include "midi/MidiPortManager.h"
#include "platform/Clock.h"
#include "platform/GenericException.h"
#include "protocol/ComponentKind.h"
#include "protocol/MessageFormat.h"

namespace orsa {
namespace {

// The device vanishes while Main reboots; it is waited for in steps of 500 ms with one progress
// tick after each, so that the remaining time keeps moving.
constexpr platform::Millis kRebootStepMillis = 500;
// After the ports are closed: 19 ticked steps and one more sleep, 10 s in all.
constexpr int kRebootWaitTicks = 19;
// Between two searches: 20 ticked steps and one more sleep (10.5 s) on the way into update mode,
// 19 (10 s) after the final restart.
constexpr int kUpdateModeSearchTicks = 20;
constexpr int kRestartSearchTicks = 19;

// A request must have left before the ports close, since closing aborts what is still queued; an
// 11-byte message takes a few milliseconds even on a 31.25 kbit/s line, and two cycles of a JACK
// server at 48 kHz with 1024 frames about 43 ms.
constexpr platform::Millis kRequestDrainMillis = 100;
constexpr platform::Millis kDrainPollMillis = 1;

using protocol::kModeNormal;
using protocol::kModeUpdate;

// Nothing is being written while the device is away, so the user may give up on it; the run then
// ends as if the device had not answered.
void StopIfAbandoned(const CUpdateEngine& engine) {
  if (engine.cancelFlag.load()) Raise(error::kNoHeartbeat);
}

void WaitWhileRebooting(CUpdateEngine& engine, int ticks) {
  platform::IClock& clock = platform::Clock();
  for (int i = 0; i < ticks; ++i) {
    clock.Sleep(kRebootStepMillis);
    engine.progress.Tick(-1, -1);
    StopIfAbandoned(engine);
  }
  clock.Sleep(kRebootStepMillis);
  StopIfAbandoned(engine);
}

// Closes the ports once what was sent last (the request that reboots Main, the last heartbeat
// request) has gone out.
void CloseWhenSent() {
  platform::IClock& clock = platform::Clock();
  const platform::Millis start = clock.Now();
  while (MidiPortManager().MessagesInFlight() > 0 && clock.Now() - start < kRequestDrainMillis) {
    clock.Sleep(kDrainPollMillis);
  }
  CloseDevicePorts();
}

// Tells the window since when the device has been away, until it is back or the search ends.
class DeviceAway {
 public:
  explicit DeviceAway(CUpdateEngine& engine) : engine_(engine) {
    engine_.deviceAwaySince.store(platform::Clock().Now());
    engine_.deviceAway.store(true);
  }
  ~DeviceAway() { engine_.deviceAway.store(false); }
  DeviceAway(const DeviceAway&) = delete;
  DeviceAway& operator=(const DeviceAway&) = delete;

 private:
  CUpdateEngine& engine_;
};

// The device may take any time to come back, so the search has no bound unless a front end that
// must not wait for ever has set one.
void SearchRebootedDevice(CUpdateEngine& engine, int ticksBetweenSearches) {
  const DeviceAway away(engine);
  WaitWhileRebooting(engine, kRebootWaitTicks);
  const platform::Millis start = platform::Clock().Now();
  while (!engine.FindAndOpenDevice()) {
    if (engine.rebootSearchLimit && platform::Clock().Now() - start >= *engine.rebootSearchLimit)
      Raise(error::kRestartedDeviceMissing);
    WaitWhileRebooting(engine, ticksBetweenSearches);
  }
}

}  // namespace

void CUpdateEngine::EnterUpdateMode(int32_t kind) {
  int32_t mode = kModeNormal;
  protocol.RequestMode(kind, protocol::kModeConfirm, mode);
  if (mode != kModeNormal) {
    // Main left in update mode is not restarted, so nothing else confirms the marked components'
    // modes before they are erased: one answer taken wrongly must not lead to erasing a running
    // component.
    if (kind == kComponentMain) ConfirmMarkedInUpdateMode();
    return;
  }
  protocol.RequestMode(kind, protocol::kModeChangeToUpdate, mode);
  if (kind != kComponentMain) return;

  // Main reboots into update mode without answering and comes back under the same port names.
  CloseWhenSent();
  SearchRebootedDevice(*this, kUpdateModeSearchTicks);
  protocol.RequestHeartbeat();
  ConfirmMarkedInUpdateMode();
}

void CUpdateEngine::ConfirmMarkedInUpdateMode() {
  const int32_t count = protocol.ConnectedComponents();
  for (int32_t k = count - 1; k >= 0; --k) {
    if (k < kMaxComponents && updateMarks[k] != 0) {
      int32_t mode = kModeNormal;
      protocol.RequestMode(k, protocol::kModeConfirm, mode);
      if (mode != kModeUpdate) Raise(error::kChangeDeviceMode);
    }
    progress.Tick(-1, -1);
  }
}

void CUpdateEngine::RestartComponents(platform::WindowHandle window) {
  NotifyWindow(kNotifyPhase, kPhaseRestarting, window);
  // Taken before Main reboots: a device that announces itself once it is back would otherwise
  // have replaced the model to compare with by its own.
  const int32_t modelBefore = protocol.ConnectedModel();
  const int32_t count = protocol.ConnectedComponents();
  for (int32_t k = count - 1; k >= 0; --k) {
    int32_t mode = kModeNormal;
    if ((k == kComponentDsp || k == kComponentSub) && updateMarks[k] != 0) {
      protocol.RequestRestart(k, mode);
      if (mode != kModeNormal) Raise(error::kChangeDeviceMode);
      progress.Tick(-1, -1);
    } else if (k == kComponentMain) {
      // Main restarts whether it was rewritten or not, and takes the device's ports with it.
      protocol.RequestRestart(kComponentMain, mode);
      CloseWhenSent();
      SearchRebootedDevice(*this, kRestartSearchTicks);
      protocol.RequestMode(kComponentMain, protocol::kModeConfirm, mode);
      if (mode != kModeNormal) Raise(error::kChangeDeviceMode);
    }
  }
  NotifyWindow(kNotifyPhase, kPhaseRestartConfirming, window);

  protocol.ForgetModel();
  protocol.HeartbeatHandshake();
  if (protocol.ConnectedModel() != modelBefore) {
    Raise(error::kModelUnmatched);
  }
  CloseWhenSent();
}

}  // namespace orsa
