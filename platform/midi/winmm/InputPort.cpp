#include "platform/midi/winmm/InputPort.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/midi/winmm/LivePorts.h"

namespace orsa::platform::midi::winmm {
namespace {

constexpr size_t kSystemBuffers = 16;
constexpr DWORD kSystemBufferBytes = 512;
// Messages kept for the caller while none of its buffers is queued; beyond this the oldest go.
constexpr size_t kPendingLimit = 64;

struct SystemBuffer {
  MIDIHDR header{};
  char data[kSystemBufferBytes]{};
};

struct InPort final : MidiInPort {
  HMIDIIN handle = nullptr;
  MidiInProc callback = nullptr;
  void* instance = nullptr;
  uintptr_t key = 0;

  std::mutex mutex;
  bool running = false;     // system buffers go back to the system after each delivery
  bool delivering = false;  // a thread is handing pending messages to the caller
  std::vector<std::unique_ptr<SystemBuffer>> buffers;
  std::deque<MidiHeader*> lent;  // the caller's queued buffers, in the order lent
  std::deque<std::vector<uint8_t>> pending;
};

LivePorts<InPort>& Live() {
  static auto* ports = new LivePorts<InPort>;
  return *ports;
}

InPort* In(MidiInHandle port) {
  return static_cast<InPort*>(port);
}

// Hands pending messages to the caller's queued buffers, without the port's lock while the
// caller's callback runs (it queues its buffer again from there). One thread at a time does so;
// a buffer queued meanwhile is served by that thread's loop.
void DeliverPending(InPort& port, std::unique_lock<std::mutex>& lock) {
  if (port.delivering) return;
  port.delivering = true;
  while (port.running && !port.pending.empty() && !port.lent.empty()) {
    MidiHeader* header = port.lent.front();
    port.lent.pop_front();
    const std::vector<uint8_t> message = std::move(port.pending.front());
    port.pending.pop_front();
    const size_t length = std::min<size_t>(message.size(), header->bufferLength);
    std::copy_n(message.begin(), length, header->data);
    header->bytesRecorded = static_cast<uint32_t>(length);
    header->flags = kHeaderPrepared | kHeaderDone;
    lock.unlock();
    if (port.callback != nullptr)
      port.callback(&port, kMimLongData, port.instance, reinterpret_cast<uintptr_t>(header), 0);
    lock.lock();
  }
  port.delivering = false;
}

// Takes in what a system buffer brought and gives the buffer back to the system at once.
void TakeSystemBuffer(InPort& port, MIDIHDR* system) {
  std::unique_lock lock(port.mutex);
  if (!port.running) return;
  if (system->dwBytesRecorded > 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(system->lpData);
    port.pending.emplace_back(bytes, bytes + system->dwBytesRecorded);
    if (port.pending.size() > kPendingLimit) port.pending.pop_front();
  }
  system->dwBytesRecorded = 0;
  ::midiInAddBuffer(port.handle, system, sizeof(MIDIHDR));
  DeliverPending(port, lock);
}

// Runs on the system's MIDI thread, or within a call of the caller's (open, reset, close).
void CALLBACK SystemCallback(HMIDIIN, UINT message, DWORD_PTR key, DWORD_PTR param1,
                             DWORD_PTR param2) {
  const std::shared_ptr<InPort> port = Live().Find(key);
  if (port == nullptr || port->callback == nullptr) return;
  if (message == MIM_LONGDATA || message == MIM_LONGERROR) {
    TakeSystemBuffer(*port, reinterpret_cast<MIDIHDR*>(param1));
    return;
  }
  port->callback(port.get(), message, port->instance, param1, param2);
}

// Hands every system buffer that is not queued to the system.
MMRESULT QueueSystemBuffers(InPort& port) {
  for (auto& buffer : port.buffers) {
    MIDIHDR& header = buffer->header;
    if ((header.dwFlags & MHDR_INQUEUE) != 0) continue;
    if ((header.dwFlags & MHDR_PREPARED) == 0) {
      if (MMRESULT result = ::midiInPrepareHeader(port.handle, &header, sizeof header))
        return result;
    }
    header.dwBytesRecorded = 0;
    if (MMRESULT result = ::midiInAddBuffer(port.handle, &header, sizeof header)) return result;
  }
  return MMSYSERR_NOERROR;
}

}  // namespace

MidiResult OpenInputPort(MidiInHandle* handle, uint32_t id, MidiInProc callback, void* instance) {
  *handle = nullptr;
  auto port = std::make_shared<InPort>();
  port->callback = callback;
  port->instance = instance;
  for (size_t i = 0; i < kSystemBuffers; ++i) {
    auto buffer = std::make_unique<SystemBuffer>();
    buffer->header.lpData = buffer->data;
    buffer->header.dwBufferLength = kSystemBufferBytes;
    port->buffers.push_back(std::move(buffer));
  }
  // Known before the open: the system reports the open through the callback.
  const uintptr_t key = Live().Add(port);
  MMRESULT result = ::midiInOpen(&port->handle, id, reinterpret_cast<DWORD_PTR>(&SystemCallback),
                                 key, CALLBACK_FUNCTION);
  if (result == MMSYSERR_NOERROR) {
    std::lock_guard lock(port->mutex);
    result = QueueSystemBuffers(*port);
    if (result != MMSYSERR_NOERROR) {
      ::midiInReset(port->handle);
      for (auto& buffer : port->buffers)
        ::midiInUnprepareHeader(port->handle, &buffer->header, sizeof(MIDIHDR));
      ::midiInClose(port->handle);
    }
  }
  if (result != MMSYSERR_NOERROR) {
    Live().Remove(key);
    return result;
  }
  *handle = port.get();
  return kNoError;
}

MidiResult PrepareInputBuffer(MidiInHandle handle, MidiHeader* header) {
  if (handle == nullptr) return kInvalidHandle;
  if (header == nullptr || header->data == nullptr) return kInvalidParameter;
  std::lock_guard lock(In(handle)->mutex);
  header->flags |= kHeaderPrepared;
  return kNoError;
}

MidiResult UnprepareInputBuffer(MidiInHandle handle, MidiHeader* header) {
  if (handle == nullptr) return kInvalidHandle;
  if (header == nullptr) return kInvalidParameter;
  InPort& port = *In(handle);
  std::lock_guard lock(port.mutex);
  if (std::find(port.lent.begin(), port.lent.end(), header) != port.lent.end())
    return kStillPlaying;
  header->flags &= ~kHeaderPrepared;
  return kNoError;
}

MidiResult AddInputBuffer(MidiInHandle handle, MidiHeader* header) {
  if (handle == nullptr) return kInvalidHandle;
  if (header == nullptr || header->data == nullptr || header->bufferLength == 0)
    return kInvalidParameter;
  InPort& port = *In(handle);
  std::unique_lock lock(port.mutex);
  if ((header->flags & kHeaderPrepared) == 0) return kUnprepared;
  if (std::find(port.lent.begin(), port.lent.end(), header) != port.lent.end())
    return kStillPlaying;
  header->bytesRecorded = 0;
  header->flags = kHeaderPrepared | kHeaderInQueue;
  port.lent.push_back(header);
  DeliverPending(port, lock);
  return kNoError;
}

MidiResult StartInputPort(MidiInHandle handle) {
  if (handle == nullptr) return kInvalidHandle;
  InPort& port = *In(handle);
  {
    std::lock_guard lock(port.mutex);
    port.running = true;
    // Buffers a reset gave back go to the system again.
    if (MMRESULT result = QueueSystemBuffers(port)) return result;
  }
  return ::midiInStart(port.handle);
}

MidiResult StopInputPort(MidiInHandle handle) {
  return handle != nullptr ? ::midiInStop(In(handle)->handle) : kInvalidHandle;
}

// Every buffer comes back: the system's to the port, the caller's to the caller, empty.
MidiResult ResetInputPort(MidiInHandle handle) {
  if (handle == nullptr) return kInvalidHandle;
  InPort& port = *In(handle);
  {
    std::lock_guard lock(port.mutex);
    port.running = false;
  }
  const MMRESULT result = ::midiInReset(port.handle);
  std::deque<MidiHeader*> returned;
  {
    std::lock_guard lock(port.mutex);
    port.pending.clear();
    returned.swap(port.lent);
  }
  for (MidiHeader* header : returned) {
    header->bytesRecorded = 0;
    header->flags = kHeaderPrepared | kHeaderDone;
    if (port.callback != nullptr)
      port.callback(&port, kMimLongData, port.instance, reinterpret_cast<uintptr_t>(header), 0);
  }
  return result;
}

// The port object goes once the system has closed the device; a device that refuses to close
// may still call back with it.
MidiResult CloseInputPort(MidiInHandle handle) {
  if (handle == nullptr) return kInvalidHandle;
  InPort& port = *In(handle);
  {
    std::lock_guard lock(port.mutex);
    if (!port.lent.empty()) return kStillPlaying;
    port.running = false;
  }
  ::midiInReset(port.handle);
  for (auto& buffer : port.buffers) {
    if (MMRESULT result = ::midiInUnprepareHeader(port.handle, &buffer->header, sizeof(MIDIHDR)))
      return result;
  }
  const MMRESULT result = ::midiInClose(port.handle);
  if (result == MMSYSERR_NOERROR) Live().Remove(port.key);
  return result;
}

}  // namespace orsa::platform::midi::winmm
