#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"

namespace orsa {

uint32_t UpdateWorker(platform::WindowHandle window) {
  if (window == nullptr) return 0;
  const bool updated = GetUpdateEngine().RunUpdate(window);
  // Posted even while the window closes: it waits for this worker.
  window->Post(UM_UPDATE_RESULT, updated ? 1 : 0, 0);
  return 0;
}

}  // namespace orsa
