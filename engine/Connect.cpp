#include "engine/NotifyWindow.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/GenericException.h"

namespace orsa {
namespace {

constexpr platform::Millis kSearchIntervalMillis = 10000;
constexpr platform::Millis kCancelPollMillis = 1;

}  // namespace

bool CUpdateEngine::Connect(platform::WindowHandle window) {
  try {
    platform::IClock& clock = platform::Clock();
    while (!cancelFlag.load()) {
      if (FindAndOpenDevice()) {
        HeartbeatHandshake();
        ReadInstalledVersions();
        return true;
      }
      const platform::Millis t0 = clock.Now();
      while (clock.Now() - t0 < kSearchIntervalMillis) {
        if (cancelFlag.load()) return false;
        clock.Sleep(kCancelPollMillis);
      }
    }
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
