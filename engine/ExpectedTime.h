#pragma once
// One duration per time slot of an update run: Preparing, Writing Main, Writing DSP, Writing Sub,
// Restarting. Milliseconds.

#include <array>
#include <cstdint>

namespace orsa {

class CExpectedTime {
 public:
  static constexpr int kSlots = 5;

  CExpectedTime() = default;
  CExpectedTime(const CExpectedTime&) = default;
  CExpectedTime& operator=(const CExpectedTime&) = default;
  virtual ~CExpectedTime() = default;

  int32_t& operator[](int slot) { return slots_[slot]; }
  int32_t operator[](int slot) const { return slots_[slot]; }
  // 32-bit sum, as the percentage is computed from it.
  int32_t Sum() const {
    int32_t sum = 0;
    for (int32_t value : slots_) sum += value;
    return sum;
  }

 private:
  std::array<int32_t, kSlots> slots_{};
};

}  // namespace orsa
