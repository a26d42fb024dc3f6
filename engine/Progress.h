#pragma once
// The overall percentage and remaining time of an update run. The run is cut into five slots, each
// started with an expected duration; Preparing and Restarting count down as time passes (at most
// every 250 ms), and a component's write time is projected from the blocks already written. Every
// report posts the remaining time, and the percentage when it has changed.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/ExpectedTime.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace orsa {

class CProgress {
 public:
  using ReportFunction = bool (*)(uint32_t kind, int32_t value, platform::WindowHandle window);

  enum Phase : int32_t { kNone = -1, kPreparing = 0, kWriting = 1, kRestarting = 2 };

  // Expected durations at the start of a run, by slot; a write slot only when its component is
  // marked.
  static constexpr int32_t kPreparingMillis = 12000;
  static constexpr std::array<int32_t, 3> kWritingMillis = {50000, 54000, 442000};
  static constexpr int32_t kRestartingMillis = 18000;
  static constexpr int32_t kCountdownStepMillis = 250;

  CProgress() = default;
  CProgress(const CProgress&) = delete;
  CProgress& operator=(const CProgress&) = delete;
  virtual ~CProgress() = default;

  // `marks` by component kind; reports to `window` through NotifyWindow from now on.
  void StartRun(const std::array<uint8_t, 3>& marks, platform::WindowHandle window);
  void BeginPreparing();
  void BeginWriting(int32_t kind, int32_t units);
  void BeginRestarting();
  // `kind` and `block` are -1 except after an acknowledged whole block of the component written.
  void Tick(int32_t kind, int32_t block);
  void EndPhase(int32_t kind);
  // From when a Tick(-1, -1) would change the figures: the next countdown step of Preparing or
  // Restarting while their slot has time left; none in the other phases, where only blocks move
  // the figures.
  std::optional<platform::Millis> TickDue() const;
  void Report();

  int32_t CurrentPhase() const { return phase_; }
  const CExpectedTime& Remaining() const { return remaining_; }
  const CExpectedTime& Expected() const { return expected_; }

 private:
  static constexpr int kPreparingSlot = 0;
  static constexpr int kFirstWritingSlot = 1;
  static constexpr int kRestartingSlot = 4;

  void CountDown(int slot);

  ReportFunction reportFunction_ = nullptr;
  platform::WindowHandle reportWindow_ = nullptr;
  int32_t phase_ = kNone;
  int32_t lastPercentage_ = -1;
  int32_t phaseStart_ = 0;
  int32_t lastTick_ = 0;
  int32_t units_ = 0;
  CExpectedTime remaining_;
  CExpectedTime expected_;
};

}  // namespace orsa
