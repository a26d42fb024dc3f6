#pragma once
// The workers' only way to the window: posts UM_NOTIFY (kind, value). For Error and Information it
// then waits until the window has closed the box it shows and signalled the engine's notification
// event, and resets the event. False, with nothing posted, when `window` is null.

#include <cstdint>

#include "platform/Window.h"

namespace orsa {

bool NotifyWindow(uint32_t kind, int32_t value, platform::WindowHandle window);

}  // namespace orsa
