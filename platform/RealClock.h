#pragma once

#include <memory>

#include "platform/Clock.h"

namespace orsa::platform {

// The steady clock, counted from the first use in the process.
class RealClock final : public IClock {
 public:
  RealClock();
  ~RealClock() override;
  RealClock(const RealClock&) = delete;
  RealClock& operator=(const RealClock&) = delete;

  Millis Now() override;
  void Sleep(Millis ms) override;
  bool WaitUntil(Millis ms, const std::function<bool()>& woken) override;
  void Wake() override;

  static RealClock& Instance();

 private:
  // What the waits and Wake share; each platform's clock has its own.
  struct Waits;
  std::unique_ptr<Waits> waits_;
};

}  // namespace orsa::platform
