#include "platform/midi/common/WholeMessageInput.h"

#include <algorithm>
#include <cstring>

#include "platform/midi/common/MidiBytes.h"

namespace orsa::platform::midi {
namespace {

constexpr size_t kShortMessageMax = 3;

uintptr_t Pack(const uint8_t* bytes, size_t length) {
  uintptr_t packed = 0;
  for (size_t i = 0; i < length; ++i) packed |= uintptr_t{bytes[i]} << (8 * i);
  return packed;
}

}  // namespace

WholeMessageInput::WholeMessageInput(MidiInHandle port, MidiInProc callback, void* instance)
    : port_(port), callback_(callback), instance_(instance) {}

MidiResult WholeMessageInput::AddBuffer(MidiHeader* header) {
  if (header == nullptr || header->data == nullptr || header->bufferLength == 0) {
    return kInvalidParameter;
  }
  if ((header->flags & kHeaderPrepared) == 0) return kUnprepared;
  std::lock_guard lock(mutex_);
  if ((header->flags & kHeaderInQueue) != 0) return kStillPlaying;
  header->bytesRecorded = 0;
  header->flags = (header->flags & ~kHeaderDone) | kHeaderInQueue;
  queue_.push_back(header);
  return kNoError;
}

MidiResult WholeMessageInput::Unprepare(MidiHeader* header) {
  if (header == nullptr) return kInvalidParameter;
  std::lock_guard lock(mutex_);
  if ((header->flags & kHeaderInQueue) != 0) return kStillPlaying;
  header->flags &= ~kHeaderPrepared;
  return kNoError;
}

MidiResult WholeMessageInput::Start() {
  std::lock_guard lock(mutex_);
  if (shutDown_) return kInvalidHandle;
  if (!started_) startTime_ = std::chrono::steady_clock::now();
  started_ = true;
  return kNoError;
}

MidiResult WholeMessageInput::Stop() {
  std::unique_lock lock(mutex_);
  HaltLocked(lock);
  return kNoError;
}

MidiResult WholeMessageInput::Reset() {
  std::unique_lock lock(mutex_);
  HaltLocked(lock);
  std::deque<MidiHeader*> queued;
  queued.swap(queue_);
  lock.unlock();
  ReturnHeaders(std::move(queued));
  return kNoError;
}

void WholeMessageInput::Shutdown() {
  std::unique_lock lock(mutex_);
  shutDown_ = true;
  HaltLocked(lock);
  std::deque<MidiHeader*> queued;
  queued.swap(queue_);
  lock.unlock();
  ReturnHeaders(std::move(queued));
}

bool WholeMessageInput::OnCallbackThread() {
  std::lock_guard lock(mutex_);
  return delivering_ && deliveringThread_ == std::this_thread::get_id();
}

void WholeMessageInput::HaltLocked(std::unique_lock<std::mutex>& lock) {
  started_ = false;
  const auto self = std::this_thread::get_id();
  idle_.wait(lock, [&] { return !delivering_ || deliveringThread_ == self; });
}

void WholeMessageInput::ReturnHeaders(std::deque<MidiHeader*> headers) {
  for (MidiHeader* header : headers) {
    header->bytesRecorded = 0;
    header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
    callback_(port_, kMimLongData, instance_, reinterpret_cast<uintptr_t>(header), Timestamp());
  }
}

uintptr_t WholeMessageInput::Timestamp() const {
  const auto elapsed = std::chrono::steady_clock::now() - startTime_;
  return static_cast<uintptr_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

template <typename Delivery>
void WholeMessageInput::AsDelivery(const Delivery& deliver) {
  {
    std::lock_guard lock(mutex_);
    if (!started_) return;
    delivering_ = true;
    deliveringThread_ = std::this_thread::get_id();
  }
  struct EndDelivery {
    WholeMessageInput& input;
    ~EndDelivery() {
      std::lock_guard lock(input.mutex_);
      input.delivering_ = false;
      input.idle_.notify_all();
    }
  } end{*this};
  deliver(Timestamp());
}

void WholeMessageInput::Deliver(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr || length == 0) return;
  AsDelivery([&](uintptr_t timestamp) {
    if (bytes[0] == kSystemExclusive) {
      DeliverSystemExclusive(bytes, length, timestamp);
    } else if (length <= kShortMessageMax) {
      callback_(port_, kMimData, instance_, Pack(bytes, length), timestamp);
    }
  });
}

void WholeMessageInput::DeliverBroken() {
  AsDelivery([&](uintptr_t timestamp) {
    MidiHeader* header = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!started_ || queue_.empty()) return;
      header = queue_.front();
      queue_.pop_front();
      header->bytesRecorded = 0;
      header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
    }
    callback_(port_, kMimLongError, instance_, reinterpret_cast<uintptr_t>(header), timestamp);
  });
}

void WholeMessageInput::DeliverSystemExclusive(const uint8_t* bytes, size_t length,
                                               uintptr_t timestamp) {
  size_t offset = 0;
  while (offset < length) {
    MidiHeader* header = nullptr;
    {
      std::lock_guard lock(mutex_);
      // Stopped, or no header queued: the message (or its rest) is lost.
      if (!started_ || queue_.empty()) return;
      header = queue_.front();
      queue_.pop_front();
      const size_t piece = std::min<size_t>(header->bufferLength, length - offset);
      std::memcpy(header->data, bytes + offset, piece);
      header->bytesRecorded = static_cast<uint32_t>(piece);
      header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
      offset += piece;
    }
    callback_(port_, kMimLongData, instance_, reinterpret_cast<uintptr_t>(header), timestamp);
  }
}

}  // namespace orsa::platform::midi
