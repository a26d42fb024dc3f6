#pragma once
// The window handle of the native dialog: Post queues the message on the dialog's window through
// PostMessageW, from any thread, without waiting for the window. Posts before the window exists or
// after it is gone fail instead of reaching a window handle the system may have given to another
// window meanwhile.

#include <mutex>

#include "app/win32/WindowsApi.h"
#include "platform/Window.h"

namespace orsa::win32 {

class Win32WindowHandle final : public platform::IWindow {
 public:
  // Called on the window's thread when the dialog has been created and when it is being
  // destroyed; between the two, posts reach `window`.
  void Attach(HWND window);
  void Detach();

  bool Post(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  std::mutex mutex_;
  HWND window_ = nullptr;
};

}  // namespace orsa::win32
