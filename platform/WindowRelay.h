#pragma once
// A window handle that passes posts on to another until it is cut off. Workers post through one,
// so that a worker that outlives the window it served (one still inside a call into the MIDI
// system when the window closed) posts into nothing rather than into a window that is gone.

#include <mutex>

#include "platform/Window.h"

namespace orsa::platform {

class WindowRelay final : public IWindow {
 public:
  explicit WindowRelay(IWindow& target) : target_(&target) {}

  // False once cut off: the message goes nowhere.
  bool Post(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // From now on nothing reaches the target; a post under way has reached it when this returns.
  void CutOff();

 private:
  std::mutex mutex_;
  IWindow* target_;
};

}  // namespace orsa::platform
