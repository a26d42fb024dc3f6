#include "app/win32/Win32WindowHandle.h"

namespace orsa::win32 {

void Win32WindowHandle::Attach(HWND window) {
  std::lock_guard lock(mutex_);
  window_ = window;
}

void Win32WindowHandle::Detach() {
  std::lock_guard lock(mutex_);
  window_ = nullptr;
}

bool Win32WindowHandle::Post(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // PostMessageW never waits for the window's thread, so holding the lock across it cannot stall
  // the window; it only keeps Detach from passing a post that is under way.
  std::lock_guard lock(mutex_);
  if (window_ == nullptr) return false;
  return ::PostMessageW(window_, message, static_cast<WPARAM>(wparam),
                        static_cast<LPARAM>(lparam)) != FALSE;
}

}  // namespace orsa::win32
