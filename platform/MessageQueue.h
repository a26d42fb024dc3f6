#pragma once
// A thread-safe queue of posted window messages.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/Window.h"

namespace orsa::platform {

class MessageQueue : public IWindow {
 public:
  bool Post(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // Takes the oldest message, waiting for one.
  PostedMessage Take();
  // Takes the oldest message, waiting at most `ms` milliseconds of real time.
  std::optional<PostedMessage> TakeFor(int ms);
  std::optional<PostedMessage> TryTake();
  bool Empty();

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<PostedMessage> messages_;
};

}  // namespace orsa::platform
