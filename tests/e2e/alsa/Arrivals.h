#pragma once
// What arrives on another thread (a MIDI callback, a device's line), kept in the pieces it came in
// for a test to wait for and look at.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace orsa::testing {

class Arrivals {
 public:
  // Generous: the sanitizers' builds are slow, and a wait only runs this long when a test fails.
  static constexpr std::chrono::seconds kLimit{20};

  void Add(const uint8_t* bytes, size_t length) {
    {
      std::lock_guard lock(mutex_);
      pieces_.emplace_back(bytes, bytes + length);
    }
    changed_.notify_all();
  }
  void Add(const std::vector<uint8_t>& bytes) { Add(bytes.data(), bytes.size()); }

  // The port manager's input handler, with an Arrivals as its context.
  static void Handler(void* self, const uint8_t* bytes, uint32_t length) {
    static_cast<Arrivals*>(self)->Add(bytes, length);
  }

  // Waits until `done` holds for the pieces so far, or the limit passes; whether it holds.
  bool WaitFor(const std::function<bool(const std::vector<std::vector<uint8_t>>&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kLimit, [&] { return done(pieces_); });
  }
  bool WaitForPieces(size_t count) {
    return WaitFor([count](const auto& pieces) { return pieces.size() >= count; });
  }

  std::vector<std::vector<uint8_t>> Pieces() const {
    std::lock_guard lock(mutex_);
    return pieces_;
  }
  std::vector<uint8_t> Bytes() const {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> joined;
    for (const auto& piece : pieces_) joined.insert(joined.end(), piece.begin(), piece.end());
    return joined;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<uint8_t>> pieces_;
};

}  // namespace orsa::testing
