#include "platform/midi/rtmidi/InputPort.h"

#include <algorithm>
#include <cstring>

#include "platform/midi/rtmidi/RtMidiErrors.h"

namespace orsa::platform::midi {
namespace {

constexpr uint8_t kSystemExclusive = 0xF0;
constexpr size_t kShortMessageMax = 3;

uintptr_t Pack(const std::vector<unsigned char>& message) {
  uintptr_t packed = 0;
  for (size_t i = 0; i < message.size(); ++i) packed |= uintptr_t{message[i]} << (8 * i);
  return packed;
}

}  // namespace

RtMidiInPort::RtMidiInPort(RtMidi::Api api, const std::string& clientName, MidiInProc callback,
                           void* instance)
    : callback_(callback), instance_(instance) {
  in_ = std::make_unique<RtMidiIn>(api, clientName);
  in_->setErrorCallback(&IgnoreRtMidiError);
  // Sysex, timing clock and active sensing all pass: the port manager filters what it ignores.
  in_->ignoreTypes(false, false, false);
  in_->setCallback(&RtMidiInPort::OnRtMidiMessage, this);
}

RtMidiInPort::~RtMidiInPort() {
  Shutdown();
  // Closing the RtMidi input ends its thread; a callback arriving until then finds the port halted.
  try {
    in_.reset();
  } catch (...) {
  }
}

MidiResult RtMidiInPort::AddBuffer(MidiHeader* header) {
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

MidiResult RtMidiInPort::Unprepare(MidiHeader* header) {
  if (header == nullptr) return kInvalidParameter;
  std::lock_guard lock(mutex_);
  if ((header->flags & kHeaderInQueue) != 0) return kStillPlaying;
  header->flags &= ~kHeaderPrepared;
  return kNoError;
}

MidiResult RtMidiInPort::Start() {
  std::lock_guard lock(mutex_);
  if (shutDown_) return kInvalidHandle;
  if (!started_) startTime_ = std::chrono::steady_clock::now();
  started_ = true;
  return kNoError;
}

MidiResult RtMidiInPort::Stop() {
  std::unique_lock lock(mutex_);
  HaltLocked(lock);
  return kNoError;
}

MidiResult RtMidiInPort::Reset() {
  std::unique_lock lock(mutex_);
  HaltLocked(lock);
  std::deque<MidiHeader*> queued;
  queued.swap(queue_);
  lock.unlock();
  ReturnHeaders(std::move(queued));
  return kNoError;
}

void RtMidiInPort::Shutdown() {
  std::unique_lock lock(mutex_);
  shutDown_ = true;
  HaltLocked(lock);
  std::deque<MidiHeader*> queued;
  queued.swap(queue_);
  lock.unlock();
  ReturnHeaders(std::move(queued));
}

bool RtMidiInPort::OnCallbackThread() {
  std::lock_guard lock(mutex_);
  return delivering_ && deliveringThread_ == std::this_thread::get_id();
}

void RtMidiInPort::HaltLocked(std::unique_lock<std::mutex>& lock) {
  started_ = false;
  const auto self = std::this_thread::get_id();
  idle_.wait(lock, [&] { return !delivering_ || deliveringThread_ == self; });
}

void RtMidiInPort::ReturnHeaders(std::deque<MidiHeader*> headers) {
  for (MidiHeader* header : headers) {
    header->bytesRecorded = 0;
    header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
    callback_(this, kMimLongData, instance_, reinterpret_cast<uintptr_t>(header), Timestamp());
  }
}

uintptr_t RtMidiInPort::Timestamp() const {
  const auto elapsed = std::chrono::steady_clock::now() - startTime_;
  return static_cast<uintptr_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void RtMidiInPort::OnRtMidiMessage(double, std::vector<unsigned char>* message, void* self) {
  if (message == nullptr || message->empty()) return;
  try {
    static_cast<RtMidiInPort*>(self)->Deliver(*message);
  } catch (...) {
    // Nothing may unwind into RtMidi's thread; the message is lost like any undelivered one.
  }
}

void RtMidiInPort::Deliver(const std::vector<unsigned char>& message) {
  {
    std::lock_guard lock(mutex_);
    if (!started_) return;
    delivering_ = true;
    deliveringThread_ = std::this_thread::get_id();
  }
  struct EndDelivery {
    RtMidiInPort& port;
    ~EndDelivery() {
      std::lock_guard lock(port.mutex_);
      port.delivering_ = false;
      port.idle_.notify_all();
    }
  } end{*this};

  const uintptr_t timestamp = Timestamp();
  if (message[0] == kSystemExclusive) {
    DeliverSystemExclusive(message, timestamp);
  } else if (message.size() <= kShortMessageMax) {
    callback_(this, kMimData, instance_, Pack(message), timestamp);
  }
}

void RtMidiInPort::DeliverSystemExclusive(const std::vector<unsigned char>& message,
                                          uintptr_t timestamp) {
  size_t offset = 0;
  while (offset < message.size()) {
    MidiHeader* header = nullptr;
    {
      std::lock_guard lock(mutex_);
      // Stopped, or no header queued: the message (or its rest) is lost.
      if (!started_ || queue_.empty()) return;
      header = queue_.front();
      queue_.pop_front();
      const size_t piece = std::min<size_t>(header->bufferLength, message.size() - offset);
      std::memcpy(header->data, message.data() + offset, piece);
      header->bytesRecorded = static_cast<uint32_t>(piece);
      header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
      offset += piece;
    }
    callback_(this, kMimLongData, instance_, reinterpret_cast<uintptr_t>(header), timestamp);
  }
}

}  // namespace orsa::platform::midi
