#include "platform/WindowRelay.h"

namespace orsa::platform {

bool WindowRelay::Post(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  std::lock_guard lock(mutex_);
  return target_ != nullptr && target_->Post(message, wparam, lparam);
}

void WindowRelay::CutOff() {
  std::lock_guard lock(mutex_);
  target_ = nullptr;
}

}  // namespace orsa::platform
