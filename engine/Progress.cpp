#include "engine/Progress.h"

#include "engine/NotifyWindow.h"
#include "engine/WindowMessages.h"
#include "platform/Clock.h"

namespace orsa {
namespace {

bool IsComponentKind(int32_t kind) {
  return kind >= 0 && kind <= 2;
}

}  // namespace

void CProgress::StartRun(const std::array<uint8_t, 3>& marks, platform::WindowHandle window) {
  expected_[kPreparingSlot] = kPreparingMillis;
  for (int kind = 0; kind < 3; ++kind) {
    expected_[kFirstWritingSlot + kind] = marks[kind] != 0 ? kWritingMillis[kind] : 0;
  }
  expected_[kRestartingSlot] = kRestartingMillis;
  remaining_ = expected_;
  reportFunction_ = &NotifyWindow;
  reportWindow_ = window;
  lastPercentage_ = -1;
  lastTick_ = platform::Clock().Now();
  Report();
}

void CProgress::BeginPreparing() {
  phase_ = kPreparing;
  remaining_[kPreparingSlot] = expected_[kPreparingSlot];
  phaseStart_ = platform::Clock().Now();
  Report();
}

void CProgress::BeginWriting(int32_t kind, int32_t units) {
  phase_ = kWriting;
  units_ = units;
  if (IsComponentKind(kind)) {
    remaining_[kFirstWritingSlot + kind] = expected_[kFirstWritingSlot + kind];
  }
  phaseStart_ = platform::Clock().Now();
  Report();
}

void CProgress::BeginRestarting() {
  phase_ = kRestarting;
  remaining_[kRestartingSlot] = expected_[kRestartingSlot];
  phaseStart_ = platform::Clock().Now();
  Report();
}

void CProgress::CountDown(int slot) {
  const int32_t now = platform::Clock().Now();
  if (now < lastTick_ + kCountdownStepMillis) return;
  lastTick_ = now;
  const int32_t elapsed = now - phaseStart_;
  remaining_[slot] = elapsed < expected_[slot] ? expected_[slot] - elapsed : 0;
}

void CProgress::Tick(int32_t kind, int32_t block) {
  switch (phase_) {
    case kNone:
      return;
    case kPreparing:
      CountDown(kPreparingSlot);
      break;
    case kWriting:
      if (IsComponentKind(kind) && block >= 0) {
        const int32_t elapsed = platform::Clock().Now() - phaseStart_;
        const auto estimate = static_cast<int32_t>(static_cast<double>(elapsed) /
                                                   (static_cast<double>(block) + 1.0) * units_);
        expected_[kFirstWritingSlot + kind] = estimate;
        remaining_[kFirstWritingSlot + kind] = estimate - elapsed;
      }
      break;
    case kRestarting:
      CountDown(kRestartingSlot);
      break;
    default:
      break;
  }
  Report();
}

std::optional<platform::Millis> CProgress::TickDue() const {
  int slot = 0;
  switch (phase_) {
    case kPreparing:
      slot = kPreparingSlot;
      break;
    case kRestarting:
      slot = kRestartingSlot;
      break;
    default:
      return std::nullopt;
  }
  // Counted down to nothing, the slot stays at nothing until the phase changes.
  if (remaining_[slot] == 0) return std::nullopt;
  return lastTick_ + kCountdownStepMillis;
}

void CProgress::EndPhase(int32_t kind) {
  switch (phase_) {
    case kNone:
      return;
    case kPreparing:
      remaining_[kPreparingSlot] = 0;
      break;
    case kWriting:
      if (IsComponentKind(kind)) remaining_[kFirstWritingSlot + kind] = 0;
      break;
    case kRestarting:
      remaining_[kRestartingSlot] = 0;
      break;
    default:
      break;
  }
  phase_ = kNone;
  Report();
}

void CProgress::Report() {
  // Before the first run there is nowhere to report to, and no durations to divide by.
  if (reportFunction_ == nullptr) return;
  const int32_t remaining = remaining_.Sum();
  const int32_t expected = expected_.Sum();
  const auto percentage = static_cast<int32_t>(
      (1.0 - static_cast<double>(remaining) / static_cast<double>(expected)) * 100.0);
  if (percentage != lastPercentage_) {
    lastPercentage_ = percentage;
    reportFunction_(kNotifyOverallPercent, percentage, reportWindow_);
  }
  reportFunction_(kNotifyRemainingTime, remaining, reportWindow_);
}

}  // namespace orsa
