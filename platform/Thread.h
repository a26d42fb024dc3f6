#pragma once
// The thread a worker runs on: a system thread, or in the browser a fiber of the page's one
// thread (platform/web/Cooperative.h). Both start with the job and are joined.

#if defined(__EMSCRIPTEN__)
#include "platform/web/Cooperative.h"
#else
#include <thread>
#endif

namespace orsa::platform {

#if defined(__EMSCRIPTEN__)
using Thread = web::FiberThread;
#else
using Thread = std::thread;
#endif

}  // namespace orsa::platform
