#include "platform/midi/common/QueuedSender.h"

namespace orsa::platform::midi {
namespace {

// How often messages in flight are looked at: a fraction of a JACK cycle at the rates users run.
constexpr auto kLeftPoll = std::chrono::microseconds(200);

void MarkDone(MidiHeader* header) {
  header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
}

}  // namespace

QueuedSender::QueuedSender(MidiOutHandle port, MidiOutProc callback, void* instance,
                           Transmit transmit, Left left)
    : port_(port),
      callback_(callback),
      instance_(instance),
      transmit_(std::move(transmit)),
      left_(std::move(left)) {
  sender_ = std::thread([this] { SenderLoop(); });
}

QueuedSender::~QueuedSender() {
  Shutdown();
  sender_.join();
}

MidiResult QueuedSender::Send(MidiHeader* header) {
  if (header == nullptr || header->data == nullptr || header->bufferLength == 0) {
    return kInvalidParameter;
  }
  if ((header->flags & kHeaderPrepared) == 0) return kUnprepared;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return kInvalidHandle;
    if ((header->flags & kHeaderInQueue) != 0) return kStillPlaying;
    header->flags = (header->flags & ~kHeaderDone) | kHeaderInQueue;
    queue_.push_back(header);
  }
  wake_.notify_one();
  return kNoError;
}

MidiResult QueuedSender::Unprepare(MidiHeader* header) {
  if (header == nullptr) return kInvalidParameter;
  std::lock_guard lock(mutex_);
  if ((header->flags & kHeaderInQueue) != 0) return kStillPlaying;
  header->flags &= ~kHeaderPrepared;
  return kNoError;
}

MidiResult QueuedSender::Reset() {
  std::unique_lock lock(mutex_);
  const auto dropAll = [&] {
    for (MidiHeader* header : queue_) MarkDone(header);
    queue_.clear();
    for (const InFlight& sent : inFlight_) MarkDone(sent.header);
    inFlight_.clear();
  };
  dropAll();
  // The header being handed over belongs to the sender until the hand-over has ended, and then
  // joins those in flight; the caller may free every header once this returns.
  if (!OnSenderThread()) idle_.wait(lock, [&] { return !sending_; });
  dropAll();
  return kNoError;
}

void QueuedSender::Shutdown() {
  Reset();
  std::lock_guard lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
}

void QueuedSender::SenderLoop() {
  std::unique_lock lock(mutex_);
  const auto ready = [&] { return stopping_ || !queue_.empty(); };
  for (;;) {
    if (inFlight_.empty()) {
      wake_.wait(lock, ready);
    } else {
      wake_.wait_for(lock, kLeftPoll, ready);
    }
    if (stopping_) return;
    CompleteLeft(lock);
    if (stopping_) return;
    if (queue_.empty()) continue;
    MidiHeader* header = queue_.front();
    queue_.pop_front();
    sending_ = true;
    lock.unlock();
    uint64_t ticket = 0;
    try {
      ticket = transmit_(header->data, header->bufferLength);
    } catch (...) {
      // A failed send completes like a sent one; the receiving side's time-outs notice the loss.
    }
    lock.lock();
    sending_ = false;
    idle_.notify_all();
    if (left_ && ticket != 0) {
      inFlight_.push_back({header, ticket, std::chrono::steady_clock::now()});
      continue;
    }
    Complete(lock, header);
  }
}

void QueuedSender::CompleteLeft(std::unique_lock<std::mutex>& lock) {
  const auto now = std::chrono::steady_clock::now();
  while (!stopping_ && !inFlight_.empty()) {
    const InFlight oldest = inFlight_.front();
    if (!left_(oldest.ticket) && now - oldest.since < kLeaveLimit) return;
    inFlight_.pop_front();
    Complete(lock, oldest.header);
  }
}

void QueuedSender::Complete(std::unique_lock<std::mutex>& lock, MidiHeader* header) {
  MarkDone(header);
  lock.unlock();
  try {
    callback_(port_, kMomDone, instance_, reinterpret_cast<uintptr_t>(header), 0);
  } catch (...) {
  }
  lock.lock();
}

}  // namespace orsa::platform::midi
