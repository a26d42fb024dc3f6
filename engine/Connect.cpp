#include <algorithm>
#include <functional>

#include "engine/ConnectionWaits.h"
#include "engine/ErrorCodes.h"
#include "engine/NotifyWindow.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "midi/DeviceChoice.h"
#include "midi/DeviceDiscovery.h"
#include "platform/Clock.h"
#include "platform/GenericException.h"
#include "protocol/PollingWait.h"

namespace orsa {
namespace {

constexpr platform::Millis kSearchIntervalMillis = 10000;

}  // namespace

bool CUpdateEngine::FindAndOpenNewDevice() {
  // Once the input has stopped, no heartbeat of the earlier device can arrive after the reset.
  CloseDevicePorts();
  protocol.ForgetDevice();
  // Another unit may be connected now; the reconnections of a run keep looking for this one.
  ForgetChosenDevice();
  return FindAndOpenDevice();
}

bool CUpdateEngine::Connect(platform::WindowHandle window) {
  try {
    const ConnectionWaits waits(*this);
    platform::IClock& clock = platform::Clock();
    searchRanOut.store(false);
    const platform::Millis start = clock.Now();
    const std::function<bool()> cancelled = [this] { return cancelFlag.load(); };
    while (!cancelFlag.load()) {
      const platform::Millis searchedAt = clock.Now();
      if (FindAndOpenNewDevice()) {
        HeartbeatHandshake();
        // A mark of a kind this model does not have was set for an earlier device with more
        // components. The others stay: what a failed run left half done is rewritten.
        for (int32_t kind = ComponentsToVisit(); kind < kMaxComponents; ++kind) {
          updateMarks[kind] = 0;
        }
        ReadInstalledVersions();
        return true;
      }
      // A search begun once the bound had passed was the last one.
      if (connectSearchLimit && searchedAt - start >= *connectSearchLimit) {
        searchRanOut.store(true);
        return false;
      }
      const platform::Millis t0 = clock.Now();
      platform::Millis pause = kSearchIntervalMillis;
      if (connectSearchLimit) pause = std::min(pause, start + *connectSearchLimit - t0);
      if (clock.WaitUntil(pause, cancelled)) return false;
    }
    return false;
  } catch (const protocol::WaitCancelled&) {
    // The window is closing: nobody would see an error box.
    return false;
  } catch (const CGenericException& e) {
    NotifyWindow(kNotifyError, e.Code(), window);
  } catch (...) {
    NotifyWindow(kNotifyError, error::kUnexpected, window);
  }
  return false;
}

uint32_t ConnectWorker(platform::WindowHandle window) {
  if (window == nullptr) return 0;
  CUpdateEngine& engine = GetUpdateEngine();
  const bool connected = engine.Connect(window);
  if (!engine.cancelFlag.load()) window->Post(UM_CONNECT_RESULT, connected ? 1 : 0, 0);
  return 0;
}

}  // namespace orsa
