#pragma once
// The ports the system may still call back with, by the key handed to it as instance data. Under
// Wine a message the system recorded just before a reset reaches the callback after the close has
// returned: with the port gone from here, such a late call does nothing, and a call in progress
// keeps its port alive until it returns.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace orsa::platform::midi::winmm {

template <typename Port>
class LivePorts {
 public:
  // Sets the port's key and returns it.
  uintptr_t Add(std::shared_ptr<Port> port) {
    std::lock_guard lock(mutex_);
    port->key = ++lastKey_;
    ports_[port->key] = std::move(port);
    return lastKey_;
  }
  std::shared_ptr<Port> Find(uintptr_t key) {
    std::lock_guard lock(mutex_);
    auto it = ports_.find(key);
    return it == ports_.end() ? nullptr : it->second;
  }
  void Remove(uintptr_t key) {
    std::lock_guard lock(mutex_);
    ports_.erase(key);
  }

 private:
  std::mutex mutex_;
  uintptr_t lastKey_ = 0;
  std::map<uintptr_t, std::shared_ptr<Port>> ports_;
};

}  // namespace orsa::platform::midi::winmm
