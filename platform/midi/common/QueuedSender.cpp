#include "platform/midi/common/QueuedSender.h"

namespace orsa::platform::midi {

QueuedSender::QueuedSender(MidiOutHandle port, MidiOutProc callback, void* instance,
                           Transmit transmit)
    : port_(port), callback_(callback), instance_(instance), transmit_(std::move(transmit)) {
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
  for (MidiHeader* header : queue_) {
    header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
  }
  queue_.clear();
  // The header being sent belongs to the sender until it is marked done; the caller may free
  // every header once this returns.
  if (!OnSenderThread()) idle_.wait(lock, [&] { return !sending_; });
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
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    MidiHeader* header = queue_.front();
    queue_.pop_front();
    sending_ = true;
    lock.unlock();
    try {
      transmit_(header->data, header->bufferLength);
    } catch (...) {
      // A failed send completes like a sent one; the receiving side's time-outs notice the loss.
    }
    lock.lock();
    header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
    sending_ = false;
    idle_.notify_all();
    lock.unlock();
    try {
      callback_(port_, kMomDone, instance_, reinterpret_cast<uintptr_t>(header), 0);
    } catch (...) {
    }
    lock.lock();
  }
}

}  // namespace orsa::platform::midi
