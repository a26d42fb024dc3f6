/*
 * Plays the kernel's part in one process-wide object: clients with their ports, subscriptions and
 * queue owners, all under one mutex. What a handle sends waits on it until Drain; dispatch then
 * finds the receivers by address or by subscription and puts a copy into each receiving handle's
 * queue, or turns it into MIDI bytes for a device. A separate thread hands those bytes to the
 * device's handler with the mutex released, so a handler may call back in. Methods whose names end
 * in Locked rely on their caller holding the mutex.
 */
#include "tests/common/alsa-sequencer/SequencerCore.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tests/common/alsa-sequencer/DeviceLine.h"
#include "tests/common/alsa-sequencer/HostedDevice.h"

namespace orsa::testing::fakealsa {
namespace {

constexpr int kSystemClient = SND_SEQ_CLIENT_SYSTEM;
// User clients lie from here up; AddUsbDevice keeps its devices below.
constexpr int kFirstUserClient = 128;
constexpr int kClientLimit = 192;     // the kernel's SNDRV_SEQ_MAX_CLIENTS
constexpr int kPortLimit = 254;       // SNDRV_SEQ_MAX_PORTS
constexpr int kQueueLimit = 32;       // SNDRV_SEQ_MAX_QUEUES
constexpr int kFirstCardClient = 16;  // card n's clients start at 16 + 4 * n
constexpr int kDeviceClientStep = 4;
constexpr int kMidiChannels = 16;
// A port open to other clients' subscriptions needs both bits of a pair.
constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr char kOpenName[] = "default";
constexpr char kUsbPortSuffix[] = " MIDI 1";

// Cuts at the last byte but one and zeroes the rest, so the C string always ends.
void CopyName(char (&into)[kSequencerNameBytes], const std::string& name) {
  std::memset(into, 0, sizeof into);
  std::memcpy(into, name.data(), std::min(name.size(), sizeof into - 1));
}

// Cuts to the length a client record can hold, so that the stored name equals the one later
// reported. strnlen keeps the read within that length.
std::string CutName(const char* name) {
  return std::string(name, strnlen(name, kSequencerNameBytes - 1));
}

snd_seq_port_info_t PortInfo(Address address, const PortSpec& spec) {
  snd_seq_port_info_t info{};
  info.addr = {static_cast<unsigned char>(address.client),
               static_cast<unsigned char>(address.port)};
  CopyName(info.name, spec.name);
  info.capability = spec.capability;
  info.type = spec.type;
  info.midiChannels = kMidiChannels;
  return info;
}

// True only when all wanted bits are there: a port with CAP_READ but not CAP_SUBS_READ is not
// kReadable.
bool Has(unsigned capability, unsigned wanted) {
  return (capability & wanted) == wanted;
}

Address AddressOf(const snd_seq_addr_t& address) {
  return {address.client, address.port};
}

snd_seq_addr_t SequencerAddress(Address address) {
  return {static_cast<unsigned char>(address.client), static_cast<unsigned char>(address.port)};
}

}  // namespace

SequencerCore& SequencerCore::Instance() {
  // Never destroyed: the delivery thread and the program's MIDI threads may still use it while the
  // process ends.
  static SequencerCore* const core = new SequencerCore;
  return *core;
}

SequencerCore::SequencerCore() {
  // No lock is needed, as no other thread can reach the object before Instance returns it.
  AddSystemClientLocked();
}

// --- libasound's calls ---

int SequencerCore::Open(snd_seq_t** handle, const char* name, int streams, int mode) {
  if (handle == nullptr || name == nullptr) return -EINVAL;
#if ORSA_FAKE_ALSA_HOSTING
  // Before the first client opens: a program lists the ports right after opening.
  StartHostedDeviceOnce();
#endif
  *handle = nullptr;
  std::lock_guard lock(mutex_);
  // The error a test asked for comes before the remaining checks and before anything is created.
  if (openError_ < 0) return openError_;
  if (std::strcmp(name, kOpenName) != 0) return -ENOENT;
  // Output is 1, input 2 and duplex 3. So 0 fails for naming no direction and 4 for a bit outside
  // the two.
  if ((streams & SND_SEQ_OPEN_DUPLEX) == 0 || (streams & ~SND_SEQ_OPEN_DUPLEX) != 0) {
    return -EINVAL;
  }
  const int number = LowestFreeClientLocked(kFirstUserClient, kClientLimit);
  if (number < 0) return -ENOMEM;
  // What the program polls. The counter starts at 0, so it is not readable until EnqueueLocked
  // writes to it; non-blocking, so that reading it under the mutex can't hang.
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return -errno;
  auto seq = std::make_unique<_snd_seq>();
  seq->client = number;
  seq->input = (streams & SND_SEQ_OPEN_INPUT) != 0;
  seq->output = (streams & SND_SEQ_OPEN_OUTPUT) != 0;
  seq->nonblocking = (mode & SND_SEQ_NONBLOCK) != 0;
  seq->fd = fd;
  // The non-null handle marks a client this process opened, which Reset and RemoveClient spare.
  // Until it is renamed, the first one is called "Client-128".
  clients_[number] = Client{"Client-" + std::to_string(number), getpid(), false, {}, seq.get()};
  *handle = seq.release();
  return 0;
}

int SequencerCore::Close(snd_seq_t* seq) {
  if (seq == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  // The client goes first, so that no event can be queued to the handle once its descriptor is
  // closed and its memory freed.
  DropClientLocked(seq->client);
  close(seq->fd);
  delete seq;
  return 0;
}

int SequencerCore::ClientId(snd_seq_t* seq) {
  // Read without the mutex: the number is set in Open and does not change afterwards.
  return seq == nullptr ? -EINVAL : seq->client;
}

int SequencerCore::SetClientName(snd_seq_t* seq, const char* name) {
  if (seq == nullptr || name == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  // The handle must still be open; operator[] would otherwise add an empty client under its old
  // number.
  clients_[seq->client].name = CutName(name);
  return 0;
}

int SequencerCore::GetClientInfo(int client, snd_seq_client_info_t* info) {
  if (info == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  return FillClientInfoLocked(client, info);
}

int SequencerCore::NextClient(snd_seq_client_info_t* info) {
  if (info == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  // The search starts one above the given number, and below 0 it starts at 0. With clients 0, 20
  // and 128, 20 leads to 128.
  const auto found = clients_.lower_bound(std::max(info->client + 1, 0));
  if (found == clients_.end()) return -ENOENT;
  return FillClientInfoLocked(found->first, info);
}

int SequencerCore::GetPortInfo(int client, int port, snd_seq_port_info_t* info) {
  if (info == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  const auto found = clients_.find(client);
  // The two failures differ: -ENXIO for a missing client, -ENOENT for a missing port.
  if (found == clients_.end()) return -ENXIO;
  const auto p = found->second.ports.find(port);
  if (p == found->second.ports.end()) return -ENOENT;
  *info = p->second.info;
  return 0;
}

int SequencerCore::NextPort(snd_seq_port_info_t* info) {
  if (info == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  const auto found = clients_.find(info->addr.client);
  if (found == clients_.end()) return -ENXIO;
  // The kernel steps the port number as an unsigned char, so that -1 starts at 0.
  const int from = static_cast<unsigned char>(info->addr.port + 1);
  // With ports 0 and 3, a stored 255 finds port 0, 0 finds 3, and 3 finds nothing.
  const auto p = found->second.ports.lower_bound(from);
  if (p == found->second.ports.end()) return -ENOENT;
  *info = p->second.info;
  return 0;
}

int SequencerCore::CreatePort(snd_seq_t* seq, snd_seq_port_info_t* info) {
  if (seq == nullptr || info == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  Client& client = clients_[seq->client];
  int number = 0;
  // A number asked for is used or refused, never replaced. Otherwise the lowest gap is filled:
  // with ports 0 and 2 present the new one is 1.
  if (info->portSpecified != 0) {
    number = info->addr.port;
    if (client.ports.count(number) != 0) return -EBUSY;
  } else {
    while (client.ports.count(number) != 0) ++number;
  }
  // The highest port number is 253.
  if (number >= kPortLimit) return -ENOMEM;
  Port port;
  port.info = *info;
  // The record is the caller's, and its name may fill all the bytes.
  port.info.name[kSequencerNameBytes - 1] = '\0';
  port.info.addr = SequencerAddress({seq->client, number});
  port.info.portSpecified = 0;
  client.ports[number] = port;
  // The caller learns the number from its own record; the return value is only 0.
  info->addr = port.info.addr;
  return 0;
}

int SequencerCore::DeletePort(snd_seq_t* seq, int port) {
  if (seq == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  if (clients_[seq->client].ports.count(port) == 0) return -ENOENT;
  // Also ends the port's subscriptions and tells the clients at their other ends.
  DropPortLocked(seq->client, port);
  return 0;
}

int SequencerCore::SetPortInfo(snd_seq_t* seq, int port, const snd_seq_port_info_t* info) {
  if (seq == nullptr || info == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  Port* found = FindPortLocked({seq->client, port});
  if (found == nullptr) return -ENOENT;
  // Kept aside because the whole record is overwritten below; the port must not move to whatever
  // address the caller's record holds.
  const snd_seq_addr_t address = found->info.addr;
  // An empty name means no new name, so the old one is saved across the copy.
  if (info->name[0] == '\0') {
    char name[kSequencerNameBytes];
    std::memcpy(name, found->info.name, sizeof name);
    found->info = *info;
    std::memcpy(found->info.name, name, sizeof name);
  } else {
    found->info = *info;
  }
  found->info.name[kSequencerNameBytes - 1] = '\0';
  found->info.addr = address;
  return 0;
}

int SequencerCore::Subscribe(int connector, Address sender, Address dest) {
  std::lock_guard lock(mutex_);
  if (FindPortLocked(sender) == nullptr || FindPortLocked(dest) == nullptr) return -EINVAL;
  // Comes before the duplicate check, so a connector without the right gets -EPERM even if the
  // subscription exists.
  if (const int refused = CheckPermissionLocked(connector, sender, dest); refused < 0) {
    return refused;
  }
  const Subscription subscription{sender, dest};
  // The set refuses a second equal pair, which gives -EBUSY.
  if (!subscriptions_.insert(subscription).second) return -EBUSY;
  // Each end hears of it unless it made it itself.
  if (connector != sender.client) NotifyLocked(sender, SND_SEQ_EVENT_PORT_SUBSCRIBED, subscription);
  // When client 128 connects device port 20:0 to its own 128:0, it gets no notice. When another
  // program makes the same connection, 128 does.
  if (connector != dest.client) NotifyLocked(dest, SND_SEQ_EVENT_PORT_SUBSCRIBED, subscription);
  return 0;
}

int SequencerCore::Unsubscribe(int connector, Address sender, Address dest) {
  std::lock_guard lock(mutex_);
  if (FindPortLocked(sender) == nullptr || FindPortLocked(dest) == nullptr) return -ENXIO;
  // Ending a subscription needs the same rights as making it.
  if (const int refused = CheckPermissionLocked(connector, sender, dest); refused < 0) {
    return refused;
  }
  const Subscription subscription{sender, dest};
  // Both ports exist but are not connected in this direction.
  if (subscriptions_.erase(subscription) == 0) return -ENOENT;
  if (connector != sender.client) {
    NotifyLocked(sender, SND_SEQ_EVENT_PORT_UNSUBSCRIBED, subscription);
  }
  if (connector != dest.client) NotifyLocked(dest, SND_SEQ_EVENT_PORT_UNSUBSCRIBED, subscription);
  return 0;
}

int SequencerCore::Output(snd_seq_t* seq, const snd_seq_event_t* event) {
  if (seq == nullptr || event == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  if (!seq->output) return -ENXIO;
  StoredEvent stored{*event, {}};
  if (snd_seq_ev_is_variable(event)) {
    const auto* data = static_cast<const uint8_t*>(event->data.ext.ptr);
    // The bytes are copied now, as the caller may reuse its buffer before the drain. The pointer
    // is cleared, and Input sets it again to the receiver's own copy.
    stored.ext.assign(data, data + event->data.ext.len);
    stored.event.data.ext.ptr = nullptr;
  }
  // The kernel puts the sender's own client number on what it sends.
  stored.event.source.client = static_cast<unsigned char>(seq->client);
  seq->unsent.push_back(std::move(stored));
  return static_cast<int>(seq->unsent.size());
}

int SequencerCore::Drain(snd_seq_t* seq) {
  if (seq == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  std::vector<StoredEvent> unsent;
  // Empties the handle's list before dispatch. Events that find no receiver are dropped, and the
  // result is still 0.
  unsent.swap(seq->unsent);
  for (const StoredEvent& event : unsent) DispatchLocked(event);
  return 0;
}

int SequencerCore::InputPending(snd_seq_t* seq) {
  if (seq == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  return seq->input ? static_cast<int>(seq->queued.size()) : 0;
}

int SequencerCore::Input(snd_seq_t* seq, snd_seq_event_t** event) {
  if (seq == nullptr || event == nullptr) return -EINVAL;
  std::unique_lock lock(mutex_);
  if (!seq->input) return -ENXIO;
  if (seq->queued.empty()) {
    if (seq->nonblocking) return -EAGAIN;
    // Waiting releases the mutex, so that a sender on another thread can queue the event awaited
    // here.
    seq->arrived.wait(lock, [&] { return !seq->queued.empty(); });
  }
  // Replaces the event handed out by the last call, whose pointer and System Exclusive bytes end
  // here.
  seq->current = std::move(seq->queued.front());
  seq->queued.pop_front();
  if (snd_seq_ev_is_variable(&seq->current.event)) {
    // Set only after the move, so that it points at the bytes where they now rest.
    seq->current.event.data.ext.ptr = seq->current.ext.data();
  }
  // The descriptor stays readable while events remain. Three events cause one write: the first two
  // calls leave it readable, and the third empties the queue and reads the counter back to 0.
  if (seq->queued.empty() && seq->signalled) {
    uint64_t count;
    if (read(seq->fd, &count, sizeof count) == sizeof count) seq->signalled = false;
  }
  *event = &seq->current.event;
  return 1;
}

int SequencerCore::PollDescriptorCount(snd_seq_t* seq, short events) {
  if (seq == nullptr) return -EINVAL;
  const bool in = (events & POLLIN) != 0 && seq->input;
  const bool out = (events & POLLOUT) != 0 && seq->output;
  // One descriptor serves both directions, so asking for both still gives 1.
  return in || out ? 1 : 0;
}

int SequencerCore::PollDescriptors(snd_seq_t* seq, pollfd* fds, unsigned space, short events) {
  const int count = PollDescriptorCount(seq, events);
  // A null handle's negative count becomes 0 here: no descriptors filled.
  if (count <= 0 || fds == nullptr || space < 1) return 0;
  fds[0].fd = seq->fd;
  // Only directions the handle was opened for are polled: an input-only handle asked for both gets
  // POLLIN alone.
  fds[0].events = static_cast<short>(((events & POLLIN) != 0 && seq->input ? POLLIN : 0) |
                                     ((events & POLLOUT) != 0 && seq->output ? POLLOUT : 0));
  fds[0].revents = 0;
  return 1;
}

int SequencerCore::AllocQueue(snd_seq_t* seq) {
  if (seq == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  for (int queue = 0; queue < kQueueLimit; ++queue) {
    // emplace fails on a number in use, so the first success is the lowest free queue.
    if (queues_.emplace(queue, seq->client).second) return queue;
  }
  return -ENOMEM;
}

int SequencerCore::FreeQueue(snd_seq_t* seq, int queue) {
  if (seq == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  const auto found = queues_.find(queue);
  if (found == queues_.end()) return -EINVAL;
  if (found->second != seq->client) return -EPERM;
  queues_.erase(found);
  return 0;
}

int SequencerCore::UseQueue(snd_seq_t* seq, int queue) {
  if (seq == nullptr) return -EINVAL;
  std::lock_guard lock(mutex_);
  // Ownership is not checked, unlike in FreeQueue.
  return queues_.count(queue) != 0 ? 0 : -EINVAL;
}

// --- the tests' control ---

void SequencerCore::Reset() {
  std::unique_lock lock(mutex_);
  // Collected first, because dropping a client erases it from the map being walked.
  std::vector<int> others;
  for (const auto& [number, client] : clients_) {
    if (client.handle == nullptr) others.push_back(number);
  }
  for (const int number : others) DropClientLocked(number);
  // The System client has no handle either, so it was dropped with the others and is made anew.
  AddSystemClientLocked();
  openError_ = 0;
  nextDevice_ = kFirstDeviceClient;
  deliveries_.clear();
  // A handler may itself call Reset. On the delivery thread the wait would be for that very
  // handler to return and would never end, so it is skipped there.
  if (deliveryThread_.get_id() != std::this_thread::get_id()) {
    deliveriesChanged_.wait(lock, [&] { return !delivering_; });
  }
}

void SequencerCore::SetOpenError(int error) {
  std::lock_guard lock(mutex_);
  openError_ = error;
}

bool SequencerCore::AddClient(int client, const std::string& name, int pid,
                              const std::vector<PortSpec>& ports,
                              std::shared_ptr<const DeviceHandler> device) {
  std::lock_guard lock(mutex_);
  if (client < 0 || client >= kClientLimit || clients_.count(client) != 0) return false;
  Client& added = clients_[client];
  // A negative pid makes it a kernel client. Without a handle it has no input queue: events reach
  // it only through a device's handler.
  added = Client{CutName(name.c_str()), pid, pid < 0, {}, nullptr};
  for (const PortSpec& spec : ports) {
    added.ports[spec.port] = Port{PortInfo({client, spec.port}, spec), device};
  }
  return true;
}

int SequencerCore::AddUsbDevice(UsbDevice device) {
  int client;
  {
    std::lock_guard lock(mutex_);
    // A number given by the test is used as it is, or refused below if taken; only the default
    // steps on, from 20 to 24 and so forth.
    client = device.client.value_or(nextDevice_);
    if (!device.client) {
      while (clients_.count(client) != 0) client += kDeviceClientStep;
    }
    if (client >= kFirstUserClient) return -ENOSPC;
    if (clients_.count(client) != 0) return -EBUSY;
    // Moves past the number given out, so a device that comes back without a fixed number gets a
    // new one even though its old one is free. After an explicit 40 the next default is 44.
    nextDevice_ = std::max(nextDevice_, client + kDeviceClientStep);
  }
  // Without the write bits, another client's subscription towards the device fails with -EPERM.
  const unsigned capability =
      device.writable ? kUsbPortCapability : (kUsbPortCapability & ~kWritable);
  const PortSpec port{0, device.name + kUsbPortSuffix, capability, kUsbPortType};
  // Non-null even when the handler is empty. That keeps the port on the device path, where
  // RunDeliveries drops the bytes.
  auto handler = std::make_shared<const DeviceHandler>(std::move(device.handler));
  // AddClient takes the mutex again and repeats the check, as another thread may have taken the
  // number in between.
  return AddClient(client, device.name, -1, {port}, std::move(handler)) ? client : -EBUSY;
}

int SequencerCore::AddUserClient(const std::string& name, int pid,
                                 const std::vector<PortSpec>& ports) {
  int client;
  {
    std::lock_guard lock(mutex_);
    client = LowestFreeClientLocked(kFirstUserClient, kClientLimit);
  }
  if (client < 0) return -ENOMEM;
  // The number was found under an earlier hold of the mutex, so it can be lost to another thread
  // here too.
  return AddClient(client, name, pid, ports) ? client : -EBUSY;
}

void SequencerCore::RemoveClient(int client) {
  std::lock_guard lock(mutex_);
  const auto found = clients_.find(client);
  // A client of this process belongs to the code that opened it.
  if (found == clients_.end() || found->second.handle != nullptr) return;
  DropClientLocked(client);
}

void SequencerCore::EmitFromDevice(Address port, const std::vector<uint8_t>& bytes,
                                   std::optional<RealTimeInsert> insert) {
  // Coding the bytes touches no shared state, so it is done before the mutex is taken. All the
  // events then go out under one hold, and nothing from another thread comes between them.
  std::vector<StoredEvent> events = EventsFromLine(bytes, insert);
  std::lock_guard lock(mutex_);
  for (StoredEvent& event : events) {
    event.event.source = SequencerAddress(port);
    // Addressed to the subscribers, which sends DispatchLocked through the subscriptions of the
    // source set above.
    snd_seq_ev_set_subs(&event.event);
    snd_seq_ev_set_direct(&event.event);
    DispatchLocked(event);
  }
}

std::vector<ClientSummary> SequencerCore::ClientsOfThisProcess() {
  std::lock_guard lock(mutex_);
  std::vector<ClientSummary> open;
  for (const auto& [number, client] : clients_) {
    if (client.handle != nullptr) open.push_back({number, client.name});
  }
  return open;
}

std::vector<Subscription> SequencerCore::Subscriptions() {
  std::lock_guard lock(mutex_);
  return {subscriptions_.begin(), subscriptions_.end()};
}

// --- the kernel's rules ---

int SequencerCore::FillClientInfoLocked(int client, snd_seq_client_info_t* info) {
  const auto found = clients_.find(client);
  if (found == clients_.end()) return -ENOENT;
  const Client& c = found->second;
  *info = {};
  info->client = client;
  info->type = c.kernel ? SND_SEQ_KERNEL_CLIENT : SND_SEQ_USER_CLIENT;
  CopyName(info->name, c.name);
  info->pid = c.pid;
  // Client 20 gives (20 - 16) / 4 = card 1, and 24 gives card 2. Midi Through at 14 and user
  // clients belong to no card.
  info->card =
      c.kernel && client >= kFirstCardClient ? (client - kFirstCardClient) / kDeviceClientStep : -1;
  info->ports = static_cast<int>(c.ports.size());
  return 0;
}

// The pointer holds only while the mutex is held and the port is not dropped.
SequencerCore::Port* SequencerCore::FindPortLocked(Address address) {
  const auto client = clients_.find(address.client);
  if (client == clients_.end()) return nullptr;
  const auto port = client->second.ports.find(address.port);
  return port == client->second.ports.end() ? nullptr : &port->second;
}

int SequencerCore::LowestFreeClientLocked(int from, int end) const {
  for (int number = from; number < end; ++number) {
    if (clients_.count(number) == 0) return number;
  }
  return -1;
}

void SequencerCore::AddSystemClientLocked() {
  // Lets the constructor and Reset share this, whether or not the client is there.
  if (clients_.count(kSystemClient) != 0) return;
  Client& system = clients_[kSystemClient];
  system = Client{"System", -1, true, {}, nullptr};
  system.ports[SND_SEQ_PORT_SYSTEM_TIMER] =
      Port{PortInfo({kSystemClient, SND_SEQ_PORT_SYSTEM_TIMER},
                    {SND_SEQ_PORT_SYSTEM_TIMER, "Timer", kReadable | kWritable, 0}),
           nullptr};
  // Readable only: others may listen to the announcements but not subscribe a sender to the port.
  system.ports[SND_SEQ_PORT_SYSTEM_ANNOUNCE] =
      Port{PortInfo({kSystemClient, SND_SEQ_PORT_SYSTEM_ANNOUNCE},
                    {SND_SEQ_PORT_SYSTEM_ANNOUNCE, "Announce", kReadable, 0}),
           nullptr};
}

void SequencerCore::DropClientLocked(int client) {
  const auto found = clients_.find(client);
  if (found == clients_.end()) return;
  std::vector<int> ports;
  // The numbers are copied because DropPortLocked erases from this same map.
  for (const auto& [number, port] : found->second.ports) ports.push_back(number);
  for (const int port : ports) DropPortLocked(client, port);
  for (auto queue = queues_.begin(); queue != queues_.end();) {
    queue = queue->second == client ? queues_.erase(queue) : std::next(queue);
  }
  // Last, since DropPortLocked still looks the client up to remove its ports.
  clients_.erase(client);
}

void SequencerCore::DropPortLocked(int client, int port) {
  const Address gone{client, port};
  std::vector<Subscription> dropped;
  for (const Subscription& s : subscriptions_) {
    if (s.sender == gone || s.dest == gone) dropped.push_back(s);
  }
  // Subscriptions and port are gone before the notices are queued, so a notified client that looks
  // finds the new state.
  for (const Subscription& s : dropped) subscriptions_.erase(s);
  clients_[client].ports.erase(port);
  // The other end of each hears of it.
  for (const Subscription& s : dropped) {
    NotifyLocked(s.sender == gone ? s.dest : s.sender, SND_SEQ_EVENT_PORT_UNSUBSCRIBED, s);
  }
}

int SequencerCore::CheckPermissionLocked(int connector, Address sender, Address dest) {
  // Both ports must exist, as the results are used unchecked; Subscribe and Unsubscribe look them
  // up beforehand.
  const unsigned sending = FindPortLocked(sender)->info.capability;
  const unsigned receiving = FindPortLocked(dest)->info.capability;
  // A NO_EXPORT port can be connected only by one of the two ends, not by a third client.
  if (connector != sender.client && connector != dest.client &&
      ((sending | receiving) & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) {
    return -EPERM;
  }
  // A client needs no rights on its own port. When 128 connects its port to 20:0, only the write
  // bits of 20:0 count; a third connector needs both tests to pass.
  if (connector != sender.client && !Has(sending, kReadable)) return -EPERM;
  if (connector != dest.client && !Has(receiving, kWritable)) return -EPERM;
  return 0;
}

void SequencerCore::NotifyLocked(Address port, int type, const Subscription& subscription) {
  const auto client = clients_.find(port.client);
  // Only clients opened in this process have a queue to take the notice.
  if (client == clients_.end() || client->second.handle == nullptr) return;
  StoredEvent notice;
  notice.event.type = static_cast<snd_seq_event_type_t>(type);
  notice.event.queue = SND_SEQ_QUEUE_DIRECT;
  notice.event.source = {kSystemClient, SND_SEQ_PORT_SYSTEM_ANNOUNCE};
  notice.event.dest = SequencerAddress(port);
  notice.event.data.connect.sender = SequencerAddress(subscription.sender);
  notice.event.data.connect.dest = SequencerAddress(subscription.dest);
  EnqueueLocked(client->second.handle, std::move(notice));
}

void SequencerCore::DispatchLocked(const StoredEvent& event) {
  const Address source = AddressOf(event.event.source);
  // A port deleted between Output and Drain sends nothing more.
  if (FindPortLocked(source) == nullptr) return;
  // An event with an explicit address goes straight there; neither a subscription nor the port's
  // capabilities are asked for.
  if (event.event.dest.client != SND_SEQ_ADDRESS_SUBSCRIBERS) {
    DeliverLocked(event, AddressOf(event.event.dest));
    return;
  }
  for (const Subscription& s : subscriptions_) {
    if (s.sender == source) DeliverLocked(event, s.dest);
  }
}

void SequencerCore::DeliverLocked(const StoredEvent& event, Address dest) {
  const auto client = clients_.find(dest.client);
  if (client == clients_.end()) return;
  const auto port = client->second.ports.find(dest.port);
  if (port == client->second.ports.end()) return;
  if (port->second.device) {
    std::vector<uint8_t> bytes = LineBytes(event);
    // Events that carry no MIDI, such as subscription notices, put nothing on a device's line.
    if (bytes.empty()) return;
    deliveries_.push_back({port->second.device, std::move(bytes)});
    // Started with the first delivery and kept from then on, so tests without a receiving device
    // have no extra thread.
    if (!deliveryThread_.joinable()) deliveryThread_ = std::thread([this] { RunDeliveries(); });
    deliveriesChanged_.notify_all();
    return;
  }
  // Another program's client exists only as an entry, so what it receives is dropped.
  if (client->second.handle == nullptr) return;
  // Each receiver needs its own copy, for its address and, if its port asks for it, its time
  // stamp.
  StoredEvent copy = event;
  copy.event.dest = SequencerAddress(dest);
  const snd_seq_port_info_t& info = port->second.info;
  if (info.timestamping != 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Clears whatever time form the sender set, leaving ticks and absolute time, before the
    // real-time flag is added.
    copy.event.flags &= ~(SND_SEQ_TIME_STAMP_MASK | SND_SEQ_TIME_MODE_MASK);
    if (info.timestampReal != 0) {
      copy.event.flags |= SND_SEQ_TIME_STAMP_REAL;
      copy.event.time.time = {static_cast<unsigned>(now.tv_sec),
                              static_cast<unsigned>(now.tv_nsec)};
    }
    copy.event.queue = static_cast<unsigned char>(info.timestampQueue);
  }
  EnqueueLocked(client->second.handle, std::move(copy));
}

void SequencerCore::EnqueueLocked(snd_seq_t* seq, StoredEvent event) {
  // A client opened for output only takes nothing in.
  if (!seq->input) return;
  seq->queued.push_back(std::move(event));
  // One write covers all events until Input has emptied the queue. The flag mirrors the counter,
  // so the two must change together under the mutex.
  if (!seq->signalled) {
    const uint64_t one = 1;
    if (write(seq->fd, &one, sizeof one) == sizeof one) seq->signalled = true;
  }
  seq->arrived.notify_all();
}

void SequencerCore::RunDeliveries() {
  std::unique_lock lock(mutex_);
  for (;;) {
    deliveriesChanged_.wait(lock, [&] { return !deliveries_.empty(); });
    // Moved out with its share of the handler, which stays alive even if the client is removed
    // during the call.
    Delivery delivery = std::move(deliveries_.front());
    deliveries_.pop_front();
    // Set before the mutex is released, so that Reset can tell a handler is running although the
    // queue may be empty.
    delivering_ = true;
    lock.unlock();
    if (*delivery.device) (*delivery.device)(delivery.bytes);
    // Lets go of the handler while the mutex is free: if this was the last share, destroying what
    // it captured may call back into the sequencer.
    delivery = {};
    lock.lock();
    delivering_ = false;
    // Wakes a Reset that waits for the handler to finish.
    deliveriesChanged_.notify_all();
  }
}

}  // namespace orsa::testing::fakealsa
