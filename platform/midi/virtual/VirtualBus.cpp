/*
 * Carries MIDI messages in memory between endpoints that publish ports and a host that uses them
 * through a driver interface. The bus and its drivers share one state object, whose mutex guards
 * the ports, the open handles and their header queues. An emitted message is posted to the
 * scheduler, then copied into the host's queued headers or packed into a word; a sent one is
 * copied, posted, given to the port's receiver and then reported done. Host callbacks and
 * receivers run with the mutex released, so they may call back in; counters of running callbacks
 * let stop, reset and close wait for them.
 */
#include "platform/midi/virtual/VirtualBus.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/midi/common/MidiBytes.h"

namespace orsa::platform::midi {

namespace {

// Length of the short message that starts with `status`; 0 for a byte that starts none.
size_t ShortMessageLength(uint8_t status) {
  // Data bytes have the top bit clear and start nothing.
  if (status < 0x80) return 0;
  // Program change and channel pressure carry one data byte, the other channel messages two: 0xC5
  // masks to 0xC0 and gives 2, 0x93 masks to 0x90 and gives 3.
  if (status < 0xF0) return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    // End of exclusive closes a message and starts none, so the caller skips it like a stray data
    // byte.
    case 0xF7:
      return 0;
    default:
      return 1;
  }
}
}  // namespace

// One callback in progress on a handle: closing and resetting wait for it to end, unless the
// callback itself is the caller.
struct CallbackGuard {
  // Changed only under the state's mutex; waiters are woken after it drops.
  int active = 0;
  // Means something only while `active` is above zero; it is not cleared afterwards.
  std::thread::id thread;
};

}  // namespace orsa::platform::midi

namespace orsa::platform::midi {

// One input the host has opened; its address is the handle. The state's map shares ownership with
// a delivery in progress, so the object outlives a close made from inside its own callback.
struct VirtualInPort final : MidiInPort {
  VirtualBus::PortId port = 0;
  MidiInProc callback = nullptr;
  void* instance = nullptr;
  bool started = false;
  // Headers lent by the host, filled in the order they were added. A header carries kHeaderInQueue
  // exactly as long as it is here.
  std::deque<MidiHeader*> queue;
  CallbackGuard delivery;
};

// One output the host has opened; its address is the handle. A posted send shares ownership, so
// the object is still there when the task runs.
struct VirtualOutPort final : MidiOutPort {
  VirtualBus::PortId port = 0;
  MidiOutProc callback = nullptr;
  void* instance = nullptr;
  // Headers sent but not yet completed. The posted task goes on only if it still finds its header
  // here, so emptying the set cancels the sends.
  std::set<MidiHeader*> pending;
  CallbackGuard completion;
};

// What the bus and all its drivers share. The mutex must be held for the ports, the handle maps
// and the fields of the open ports that change.
struct VirtualBus::State : std::enable_shared_from_this<VirtualBus::State> {
  struct Port {
    std::wstring name;
    bool hostInput = false;
    Receiver receiver;
    std::wstring unit;
  };

  explicit State(IScheduler& s) : scheduler(s) {}

  IScheduler& scheduler;
  std::mutex mutex;
  std::condition_variable callbackEnded;
  // Ids are not reused, so a handle whose port was removed can't attach itself to a port published
  // later. Zero names no port.
  PortId nextId = 1;
  std::map<PortId, Port> ports;  // alive ports; ids grow, so map order is publication order
  // Keyed by the raw handle, so that a closed or foreign handle is recognised by lookup, without
  // being dereferenced.
  std::map<MidiInPort*, std::shared_ptr<VirtualInPort>> inputs;
  std::map<MidiOutPort*, std::shared_ptr<VirtualOutPort>> outputs;
  uint64_t lost = 0;

  // Ports of one direction in publication order; the position is the device id.
  std::vector<PortId> Listed(bool hostInput) {
    // Call with the mutex held. With port 1 an input, 2 an output and 3 an input, the inputs are
    // {1, 3} and device id 1 means port 3; once port 1 is removed, port 3 has device id 0.
    std::vector<PortId> ids;
    for (auto& [id, port] : ports)
      if (port.hostInput == hostInput) ids.push_back(id);
    return ids;
  }

  // Waits until no callback runs on the handle; the lock is given up meanwhile, so the callback
  // can finish. A callback that stops or closes its own handle finds its own thread id here and
  // passes at once; otherwise it would wait for itself forever.
  void WaitForCallback(std::unique_lock<std::mutex>& lock, CallbackGuard& guard) {
    callbackEnded.wait(
        lock, [&] { return guard.active == 0 || guard.thread == std::this_thread::get_id(); });
  }

  void Deliver(PortId port, const std::vector<uint8_t>& message);
  void DeliverSysEx(const std::shared_ptr<VirtualInPort>& in, const std::vector<uint8_t>& message);
  void DeliverShort(const std::shared_ptr<VirtualInPort>& in, const std::vector<uint8_t>& message);
  template <typename Call>
  void RunCallback(CallbackGuard& guard, Call call);
};

// Counts the callback before it starts and wakes the waiters after it ends. Call without the
// mutex, which is taken here twice. Input deliveries do their own counting, because they must
// raise the count in the same locked section that checks the handle.
template <typename Call>
void VirtualBus::State::RunCallback(CallbackGuard& guard, Call call) {
  {
    std::lock_guard lock(mutex);
    ++guard.active;
    guard.thread = std::this_thread::get_id();
  }
  call();
  {
    std::lock_guard lock(mutex);
    --guard.active;
  }
  callbackEnded.notify_all();
}

// Runs as a scheduler task. The receivers are gathered under the lock and served after it is
// released, since their callbacks may open or close handles and so change the map.
void VirtualBus::State::Deliver(PortId port, const std::vector<uint8_t>& message) {
  std::vector<std::shared_ptr<VirtualInPort>> receivers;
  {
    std::lock_guard lock(mutex);
    // The port was withdrawn while the message waited for its time: it vanishes and is not counted
    // as lost.
    if (!ports.contains(port)) return;
    for (auto& [raw, in] : inputs)
      if (in->port == port && in->started) receivers.push_back(in);
  }
  for (auto& in : receivers) {
    if (!message.empty() && message[0] == kSystemExclusive)
      DeliverSysEx(in, message);
    else
      DeliverShort(in, message);
  }
}

// Spreads one message over the queued headers. With 256-byte headers, 600 bytes go out as 256, 256
// and 88; with only two headers queued, the last 88 bytes are dropped and `lost` grows by one.
void VirtualBus::State::DeliverSysEx(const std::shared_ptr<VirtualInPort>& in,
                                     const std::vector<uint8_t>& message) {
  size_t offset = 0;
  while (offset < message.size()) {
    MidiHeader* header = nullptr;
    {
      std::lock_guard lock(mutex);
      // Checked again for each piece, because the callback for the previous one may have stopped
      // or closed the input. The rest is then dropped without being counted.
      if (!inputs.contains(in.get()) || !in->started) return;
      if (in->queue.empty()) {
        ++lost;
        return;
      }
      header = in->queue.front();
      in->queue.pop_front();
      size_t n = std::min<size_t>(message.size() - offset, header->bufferLength);
      std::memcpy(header->data, message.data() + offset, n);
      header->bytesRecorded = static_cast<uint32_t>(n);
      // From here the header is the host's again, and it may be queued anew from within the
      // callback.
      header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
      offset += n;
      // Hold the delivery open before the lock is left so that a reset waits for it.
      ++in->delivery.active;
      in->delivery.thread = std::this_thread::get_id();
    }
    // Called without the mutex: a callback that hands the header back through AddInputBuffer takes
    // the same one.
    in->callback(in.get(), kMimLongData, in->instance, reinterpret_cast<uintptr_t>(header),
                 static_cast<uintptr_t>(scheduler.Now()));
    {
      std::lock_guard lock(mutex);
      --in->delivery.active;
    }
    callbackEnded.notify_all();
  }
}

// Splits the bytes into short messages and reports each by itself. A message needs its own status
// byte: data bytes that rely on an earlier status are skipped.
void VirtualBus::State::DeliverShort(const std::shared_ptr<VirtualInPort>& in,
                                     const std::vector<uint8_t>& message) {
  size_t i = 0;
  while (i < message.size()) {
    size_t length = ShortMessageLength(message[i]);
    // For {0x90, 0x3C} three bytes are needed and two are there, so the status is skipped, and
    // then the data byte too.
    if (length == 0 || i + length > message.size()) {
      ++i;  // a stray data byte, or a message cut short
      continue;
    }
    uint32_t packed = 0;
    // The status goes into the lowest byte: {0x90, 0x3C, 0x64} becomes 0x643C90.
    for (size_t b = 0; b < length; ++b) packed |= static_cast<uint32_t>(message[i + b]) << (8 * b);
    i += length;
    {
      std::lock_guard lock(mutex);
      // An earlier message of the same batch may have led the host to stop or close the input.
      if (!inputs.contains(in.get()) || !in->started) return;
      ++in->delivery.active;
      in->delivery.thread = std::this_thread::get_id();
    }
    in->callback(in.get(), kMimData, in->instance, packed, static_cast<uintptr_t>(scheduler.Now()));
    {
      std::lock_guard lock(mutex);
      --in->delivery.active;
    }
    callbackEnded.notify_all();
  }
}

namespace {

// Stands in for a callback the opener left out: opening without one is allowed.
void IgnoreInput(MidiInHandle, uint32_t, void*, uintptr_t, uintptr_t) {}
void IgnoreOutput(MidiOutHandle, uint32_t, void*, uintptr_t, uintptr_t) {}

// The driver is handed back only the handles it made.
VirtualInPort* Own(MidiInHandle handle) {
  // The cast checks nothing, so the methods below look the handle up in the state's map before
  // they come here.
  return static_cast<VirtualInPort*>(handle);
}
VirtualOutPort* Own(MidiOutHandle handle) {
  return static_cast<VirtualOutPort*>(handle);
}

// The host's side of the bus. It keeps nothing but the shared state, so drivers of one bus see the
// same ports and the same open handles.
class VirtualDriver final : public IMidiDriver {
 public:
  explicit VirtualDriver(std::shared_ptr<VirtualBus::State> state) : state_(std::move(state)) {}

  uint32_t InputCount() override { return Count(true); }
  MidiResult InputName(uint32_t id, std::wstring& name) override { return Name(true, id, name); }
  uint32_t OutputCount() override { return Count(false); }
  MidiResult OutputName(uint32_t id, std::wstring& name) override { return Name(false, id, name); }
  MidiResult InputIdentity(uint32_t id, PortIdentity& identity) override {
    return Identify(true, id, identity);
  }
  MidiResult OutputIdentity(uint32_t id, PortIdentity& identity) override {
    return Identify(false, id, identity);
  }

  // Turns the device id into a port id under the lock, so later changes to the list don't redirect
  // the handle. An input can be open only once; a second open gets kAllocated. The new handle is
  // stopped until StartInput.
  MidiResult OpenInput(MidiInHandle* handle, uint32_t id, MidiInProc callback,
                       void* instance) override {
    std::lock_guard lock(state_->mutex);
    *handle = nullptr;
    auto listed = state_->Listed(true);
    if (id >= listed.size()) return kBadDeviceId;
    for (auto& [raw, in] : state_->inputs)
      if (in->port == listed[id]) return kAllocated;
    auto in = std::make_shared<VirtualInPort>();
    in->port = listed[id];
    in->callback = callback != nullptr ? callback : &IgnoreInput;
    in->instance = instance;
    *handle = in.get();
    state_->inputs.emplace(in.get(), in);
    return kNoError;
  }

  MidiResult PrepareInputHeader(MidiInHandle handle, MidiHeader* header) override {
    std::lock_guard lock(state_->mutex);
    if (!state_->inputs.contains(handle)) return kInvalidHandle;
    if (header == nullptr || header->data == nullptr) return kInvalidParameter;
    header->flags |= kHeaderPrepared;
    return kNoError;
  }

  MidiResult UnprepareInputHeader(MidiInHandle handle, MidiHeader* header) override {
    std::lock_guard lock(state_->mutex);
    if (!state_->inputs.contains(handle)) return kInvalidHandle;
    if (header->flags & kHeaderInQueue) return kStillPlaying;
    header->flags &= ~kHeaderPrepared;
    return kNoError;
  }

  // Works on a stopped input too, so buffers can be queued before the start. The header and its
  // data must stay in place until it comes back done.
  MidiResult AddInputBuffer(MidiInHandle handle, MidiHeader* header) override {
    std::lock_guard lock(state_->mutex);
    if (!state_->inputs.contains(handle)) return kInvalidHandle;
    if (!(header->flags & kHeaderPrepared)) return kUnprepared;
    header->flags = (header->flags & ~kHeaderDone) | kHeaderInQueue;
    header->bytesRecorded = 0;
    Own(handle)->queue.push_back(header);
    return kNoError;
  }

  MidiResult StartInput(MidiInHandle handle) override {
    std::lock_guard lock(state_->mutex);
    if (!state_->inputs.contains(handle)) return kInvalidHandle;
    Own(handle)->started = true;
    return kNoError;
  }

  // Clearing `started` first keeps new deliveries out; the wait then covers one already running.
  // Queued headers stay queued for the next start.
  MidiResult StopInput(MidiInHandle handle) override {
    std::unique_lock lock(state_->mutex);
    if (!state_->inputs.contains(handle)) return kInvalidHandle;
    Own(handle)->started = false;
    state_->WaitForCallback(lock, Own(handle)->delivery);
    return kNoError;
  }

  // Stops the input and hands back the unused headers through the callback, on the caller's
  // thread. They arrive as long data with zero bytes recorded, which tells them from received
  // ones.
  MidiResult ResetInput(MidiInHandle handle) override {
    std::deque<MidiHeader*> returned;
    {
      std::unique_lock lock(state_->mutex);
      if (!state_->inputs.contains(handle)) return kInvalidHandle;
      Own(handle)->started = false;
      state_->WaitForCallback(lock, Own(handle)->delivery);
      // Taken out before the callbacks run, so a header the host queues again from there lands in
      // the emptied queue and is not returned twice.
      returned.swap(Own(handle)->queue);
      for (MidiHeader* header : returned) {
        header->bytesRecorded = 0;
        header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
      }
    }
    for (MidiHeader* header : returned)
      Own(handle)->callback(handle, kMimLongData, Own(handle)->instance,
                            reinterpret_cast<uintptr_t>(header),
                            static_cast<uintptr_t>(state_->scheduler.Now()));
    return kNoError;
  }

  MidiResult CloseInput(MidiInHandle handle) override {
    std::unique_lock lock(state_->mutex);
    auto it = state_->inputs.find(handle);
    if (it == state_->inputs.end()) return kInvalidHandle;
    // The input still holds headers of the host: ResetInput must come first.
    if (!Own(handle)->queue.empty()) return kStillPlaying;
    Own(handle)->started = false;
    state_->WaitForCallback(lock, Own(handle)->delivery);
    state_->inputs.erase(it);
    return kNoError;
  }

  // Unlike an input, an output may be open several times at once; each handle has its own pending
  // headers.
  MidiResult OpenOutput(MidiOutHandle* handle, uint32_t id, MidiOutProc callback,
                        void* instance) override {
    std::lock_guard lock(state_->mutex);
    *handle = nullptr;
    auto listed = state_->Listed(false);
    if (id >= listed.size()) return kBadDeviceId;
    auto out = std::make_shared<VirtualOutPort>();
    out->port = listed[id];
    out->callback = callback != nullptr ? callback : &IgnoreOutput;
    out->instance = instance;
    *handle = out.get();
    state_->outputs.emplace(out.get(), out);
    return kNoError;
  }

  MidiResult PrepareOutputHeader(MidiOutHandle handle, MidiHeader* header) override {
    std::lock_guard lock(state_->mutex);
    if (!state_->outputs.contains(handle)) return kInvalidHandle;
    if (header == nullptr || header->data == nullptr) return kInvalidParameter;
    header->flags |= kHeaderPrepared;
    return kNoError;
  }

  MidiResult UnprepareOutputHeader(MidiOutHandle handle, MidiHeader* header) override {
    std::lock_guard lock(state_->mutex);
    if (!state_->outputs.contains(handle)) return kInvalidHandle;
    if (Own(handle)->pending.contains(header)) return kStillPlaying;
    header->flags &= ~kHeaderPrepared;
    return kNoError;
  }

  // Queues the message and returns before it is delivered. The host gets the header back with
  // kMomDone, or from ResetOutput.
  MidiResult SendLong(MidiOutHandle handle, MidiHeader* header) override {
    std::shared_ptr<VirtualOutPort> out;
    std::vector<uint8_t> message;
    {
      std::lock_guard lock(state_->mutex);
      auto it = state_->outputs.find(handle);
      if (it == state_->outputs.end()) return kInvalidHandle;
      if (!(header->flags & kHeaderPrepared)) return kUnprepared;
      if (!state_->ports.contains(Own(handle)->port)) return kNoDriver;
      out = it->second;
      message.assign(header->data, header->data + header->bufferLength);
      header->flags = (header->flags & ~kHeaderDone) | kHeaderInQueue;
      out->pending.insert(header);
    }
    // A weak reference, so that a waiting task doesn't keep the bus alive; if the bus is gone, the
    // task does nothing.
    std::weak_ptr<VirtualBus::State> weak = state_;
    state_->scheduler.Post(0, [weak, out, header, message = std::move(message)] {
      auto state = weak.lock();
      if (!state) return;
      VirtualBus::Receiver receiver;
      {
        std::lock_guard lock(state->mutex);
        auto port = state->ports.find(out->port);
        // Copied, because it is called without the lock and RemovePort may erase the original. If
        // the port has gone, the message is dropped but the header still completes.
        if (port != state->ports.end()) receiver = port->second.receiver;
        if (!out->pending.erase(header)) return;  // aborted by a reset meanwhile
        header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
      }
      // The endpoint handles the message first, so the host hears of completion only after the
      // receiver has returned.
      if (receiver) receiver(message);
      state->RunCallback(out->completion, [&] {
        out->callback(out.get(), kMomDone, out->instance, reinterpret_cast<uintptr_t>(header), 0);
      });
    });
    return kNoError;
  }

  // Cancels the sends that are still waiting: their tasks find no pending header and deliver
  // nothing. The headers are marked done without a callback, unlike those of ResetInput.
  MidiResult ResetOutput(MidiOutHandle handle) override {
    std::unique_lock lock(state_->mutex);
    if (!state_->outputs.contains(handle)) return kInvalidHandle;
    state_->WaitForCallback(lock, Own(handle)->completion);
    for (MidiHeader* header : Own(handle)->pending)
      header->flags = (header->flags & ~kHeaderInQueue) | kHeaderDone;
    Own(handle)->pending.clear();
    return kNoError;
  }

  // Refused while sends are pending; wait for their completion or reset first.
  MidiResult CloseOutput(MidiOutHandle handle) override {
    std::unique_lock lock(state_->mutex);
    auto it = state_->outputs.find(handle);
    if (it == state_->outputs.end()) return kInvalidHandle;
    if (!Own(handle)->pending.empty()) return kStillPlaying;
    state_->WaitForCallback(lock, Own(handle)->completion);
    state_->outputs.erase(it);
    return kNoError;
  }

 private:
  uint32_t Count(bool hostInput) {
    std::lock_guard lock(state_->mutex);
    return static_cast<uint32_t>(state_->Listed(hostInput).size());
  }

  MidiResult Name(bool hostInput, uint32_t id, std::wstring& name) {
    std::lock_guard lock(state_->mutex);
    name.clear();
    auto listed = state_->Listed(hostInput);
    if (id >= listed.size()) return kBadDeviceId;
    name = state_->ports.at(listed[id]).name;
    return kNoError;
  }

  MidiResult Identify(bool hostInput, uint32_t id, PortIdentity& identity) {
    std::lock_guard lock(state_->mutex);
    identity = {};
    auto listed = state_->Listed(hostInput);
    if (id >= listed.size()) return kBadDeviceId;
    const VirtualBus::State::Port& port = state_->ports.at(listed[id]);
    // Unit "A" with port "Out" gives the identity "A:Out" of unit "A"; without a unit, the name
    // serves as both.
    if (port.unit.empty()) {
      identity = {port.name, port.name};
    } else {
      identity = {port.unit + L":" + port.name, port.unit};
    }
    return kNoError;
  }

  std::shared_ptr<VirtualBus::State> state_;
};

}  // namespace

VirtualBus::VirtualBus(IScheduler& scheduler) : state_(std::make_shared<State>(scheduler)) {}

// The state lives on while a driver still shares it.
VirtualBus::~VirtualBus() = default;

VirtualBus::PortId VirtualBus::AddHostInput(std::wstring name, std::wstring unit) {
  std::lock_guard lock(state_->mutex);
  PortId id = state_->nextId++;
  state_->ports.emplace(id, State::Port{std::move(name), true, nullptr, std::move(unit)});
  return id;
}

VirtualBus::PortId VirtualBus::AddHostOutput(std::wstring name, Receiver receiver,
                                             std::wstring unit) {
  std::lock_guard lock(state_->mutex);
  PortId id = state_->nextId++;
  state_->ports.emplace(id,
                        State::Port{std::move(name), false, std::move(receiver), std::move(unit)});
  return id;
}

// Open handles to the port stay in the maps and must still be closed by the host.
void VirtualBus::RemovePort(PortId port) {
  std::lock_guard lock(state_->mutex);
  state_->ports.erase(port);
}

// The port is looked up when the message is due, not here, so an unknown or withdrawn id is passed
// over silently.
void VirtualBus::Emit(PortId port, std::vector<uint8_t> message, Millis delay) {
  std::weak_ptr<State> weak = state_;
  state_->scheduler.Post(delay, [weak, port, message = std::move(message)] {
    if (auto state = weak.lock()) state->Deliver(port, message);
  });
}

bool VirtualBus::HostListening(PortId port) const {
  std::lock_guard lock(state_->mutex);
  for (const auto& [raw, in] : state_->inputs)
    if (in->port == port && in->started) return true;
  return false;
}

std::shared_ptr<IMidiDriver> VirtualBus::CreateDriver() {
  return std::make_shared<VirtualDriver>(state_);
}

IScheduler& VirtualBus::Scheduler() {
  return state_->scheduler;
}

uint64_t VirtualBus::LostMessages() const {
  std::lock_guard lock(state_->mutex);
  return state_->lost;
}

}  // namespace orsa::platform::midi
