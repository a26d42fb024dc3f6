// The real clock in the browser: the page's monotonic clock, and waits that hand the page's one
// thread on (platform/web/Cooperative.h) with the limits the desktop's waits have.

#include "platform/RealClock.h"
#include "platform/web/Cooperative.h"

namespace orsa::platform {
namespace {
const double processStart = web::NowMillis();
}  // namespace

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

void RealClock::WaitForInput(Millis ms) {
  web::WaitUntil([this] { return inputPending_; }, web::NowMillis() + (ms > 0 ? ms : 0));
  inputPending_ = false;
}

void RealClock::SignalInput() {
  inputPending_ = true;
}

}  // namespace orsa::platform
