#include "engine/NotifyWindow.h"

#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"

namespace orsa {

bool NotifyWindow(uint32_t kind, int32_t value, platform::WindowHandle window) {
  if (window == nullptr) return false;
  window->Post(UM_NOTIFY, kind, value);
  if (kind == kNotifyError || kind == kNotifyInformation) {
    platform::ManualResetEvent& shown = GetUpdateEngine().notificationEvent;
    shown.Wait();
    shown.Reset();
  }
  return true;
}

}  // namespace orsa
