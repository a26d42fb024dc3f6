// The manual-reset event in the browser: waiting hands the page's one thread on.

#include "platform/Event.h"
#include "platform/web/Cooperative.h"

namespace orsa::platform {

void ManualResetEvent::Set() {
  set_ = true;
}

void ManualResetEvent::Reset() {
  set_ = false;
}

bool ManualResetEvent::IsSet() {
  return set_;
}

void ManualResetEvent::Wait() {
  web::WaitUntil([this] { return set_; }, std::nullopt);
}

bool ManualResetEvent::WaitFor(int ms) {
  web::WaitUntil([this] { return set_; }, web::NowMillis() + (ms > 0 ? ms : 0));
  return set_;
}

}  // namespace orsa::platform
