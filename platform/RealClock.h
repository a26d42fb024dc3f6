#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/Clock.h"

namespace orsa::platform {

// The steady clock, counted from the first use in the process.
class RealClock final : public IClock {
 public:
  Millis Now() override;
  void Sleep(Millis ms) override;
  void WaitForInput(Millis ms) override;
  void SignalInput() override;

  static RealClock& Instance();

 private:
  std::mutex mutex_;
  std::condition_variable inputArrived_;
  bool inputPending_ = false;
};

}  // namespace orsa::platform
