// The real clock in the browser: the page's monotonic clock, and waits that hand the page's one
// thread on (platform/web/Cooperative.h) with the limits the desktop's waits have.

#include "platform/RealClock.h"
#include "platform/web/Cooperative.h"

namespace orsa::platform {
namespace {
const double processStart = web::NowMillis();
}  // namespace

// The page's one thread needs nothing shared between a wait and a wake.
struct RealClock::Waits {};

RealClock::RealClock() = default;
RealClock::~RealClock() = default;

RealClock& RealClock::Instance() {
  static RealClock clock;
  return clock;
}

Millis RealClock::Now() {
  return static_cast<Millis>(web::NowMillis() - processStart);
}

void RealClock::Sleep(Millis ms) {
  web::WaitUntil([] { return false; }, web::NowMillis() + (ms > 0 ? ms : 0));
}

bool RealClock::WaitUntil(Millis ms, const std::function<bool()>& woken) {
  web::WaitUntil(woken, web::NowMillis() + (ms > 0 ? ms : 0));
  return woken();
}

// The main fiber tests every waiting fiber's condition at each look, after the pumps that bring
// the page's input: there is nobody to signal.
void RealClock::Wake() {}

}  // namespace orsa::platform
