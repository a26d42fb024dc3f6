#pragma once
// Notices a MIDI system that stopped answering: a call into it that has not returned within a
// limit is reported once, from the scheduler's thread, while the caller stays blocked in it. Once
// every call has returned, a later one that blocks is reported again.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "platform/Scheduler.h"

namespace orsa::platform::midi {

struct AnswerWatchState;

class AnswerWatch {
 public:
  // `noAnswer` runs on the scheduler's thread, with no lock of the watch's held.
  AnswerWatch(IScheduler& scheduler, Millis limit, std::function<void()> noAnswer);
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;

  // Marks a call into the system for as long as it lives; one of no watch marks nothing.
  class Call {
   public:
    Call(Call&& other) noexcept : state_(std::move(other.state_)), id_(other.id_) {}
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    Call& operator=(Call&&) = delete;
    ~Call();

   private:
    friend class AnswerWatch;
    Call(std::shared_ptr<AnswerWatchState> state, uint64_t id)
        : state_(std::move(state)), id_(id) {}
    std::shared_ptr<AnswerWatchState> state_;
    uint64_t id_;
  };
  [[nodiscard]] static Call Enter(AnswerWatch* watch);

 private:
  IScheduler& scheduler_;
  const Millis limit_;
  // Shared with the calls and with the checks still pending on the scheduler.
  const std::shared_ptr<AnswerWatchState> state_;
};

}  // namespace orsa::platform::midi
