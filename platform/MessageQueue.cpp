/*
 * Producers append under the mutex and then signal; consumers remove from the front, so messages
 * leave in the order they were posted. The three ways of taking differ only in how long they wait
 * on an empty queue.
 */
#include "platform/MessageQueue.h"

#include <chrono>

namespace orsa::platform {

bool MessageQueue::Post(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back({message, wparam, lparam});
  }
  posted_.notify_all();
  return true;
}

PostedMessage MessageQueue::Take() {
  std::unique_lock lock(mutex_);
  // Every waiter is woken for each post, so one that finds the message already taken goes back to
  // waiting.
  posted_.wait(lock, [this] { return !messages_.empty(); });
  PostedMessage m = messages_.front();
  messages_.pop_front();
  return m;
}

std::optional<PostedMessage> MessageQueue::TakeFor(int ms) {
  std::unique_lock lock(mutex_);
  if (!posted_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !messages_.empty(); }))
    return std::nullopt;
  PostedMessage m = messages_.front();
  messages_.pop_front();
  return m;
}

std::optional<PostedMessage> MessageQueue::TryTake() {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  PostedMessage m = messages_.front();
  messages_.pop_front();
  return m;
}

bool MessageQueue::Empty() {
  std::lock_guard lock(mutex_);
  return messages_.empty();
}

}  // namespace orsa::platform
