#pragma once
// The real clock with its sleeps shortened: the engine's fixed waits for a rebooting device (10 s
// in steps of 500 ms) pass in a fiftieth of the time, while replies are waited for in real time
// over real MIDI threads.

#include "platform/Clock.h"
#include "platform/RealClock.h"

namespace orsa::testing {

class ShortSleepClock final : public platform::IClock {
 public:
  static constexpr platform::Millis kShortening = 50;

  platform::Millis Now() override { return Real().Now(); }
  void Sleep(platform::Millis ms) override { Real().Sleep(ms / kShortening); }
  bool WaitUntil(platform::Millis ms, const std::function<bool()>& woken) override {
    return Real().WaitUntil(ms, woken);
  }
  void Wake() override { Real().Wake(); }

 private:
  static platform::RealClock& Real() { return platform::RealClock::Instance(); }
};

}  // namespace orsa::testing
