#include "platform/midi/common/AnswerWatch.h"

#include <utility>

namespace orsa::platform::midi {

struct AnswerWatchState {
  std::mutex mutex;
  std::set<uint64_t> open;  // the calls not returned yet
  uint64_t next = 0;
  bool said = false;  // since the last moment no call was open
  std::function<void()> noAnswer;
};

AnswerWatch::AnswerWatch(IScheduler& scheduler, Millis limit, std::function<void()> noAnswer)
    : scheduler_(scheduler), limit_(limit), state_(std::make_shared<AnswerWatchState>()) {
  state_->noAnswer = std::move(noAnswer);
}

AnswerWatch::Call AnswerWatch::Enter(AnswerWatch* watch) {
  if (watch == nullptr) return Call(nullptr, 0);
  const std::shared_ptr<AnswerWatchState>& state = watch->state_;
  uint64_t id = 0;
  {
    std::lock_guard lock(state->mutex);
    id = state->next++;
    state->open.insert(id);
  }
  watch->scheduler_.Post(watch->limit_, [weak = std::weak_ptr(state), id] {
    const std::shared_ptr<AnswerWatchState> state = weak.lock();
    if (!state) return;
    {
      std::lock_guard lock(state->mutex);
      if (state->said || state->open.count(id) == 0) return;
      state->said = true;
    }
    if (state->noAnswer) state->noAnswer();
  });
  return Call(state, id);
}

AnswerWatch::Call::~Call() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->open.erase(id_);
  if (state_->open.empty()) state_->said = false;
}

}  // namespace orsa::platform::midi
