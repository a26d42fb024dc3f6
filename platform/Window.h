#pragma once
// Workers and the engine reach the window only through a handle that posts messages; posting
// never waits for the window. The Qt front end turns posts into queued events, the terminal front
// end and the tests drain a MessageQueue.

#include <cstdint>

namespace orsa::platform {

inline constexpr uint32_t kWmUser = 0x0400;

class IWindow {
 public:
  virtual ~IWindow() = default;
  // Returns false when the message could not be queued.
  virtual bool Post(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
};

using WindowHandle = IWindow*;

struct PostedMessage {
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

}  // namespace orsa::platform
