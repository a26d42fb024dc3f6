// libasound's sequencer calls, as RtMidi 5.0's ALSA code and our own backend make them (and their
// near relatives), answered by the fake's kernel. Defined without symbol versions: a library that
// asks for snd_seq_open@ALSA_0.9 takes an unversioned definition from the first library that has
// one, and the test programs link this library before libasound.

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/common/alsa-sequencer/SequencerCore.h"

using orsa::testing::fakealsa::Address;
using orsa::testing::fakealsa::SequencerCore;

namespace {

SequencerCore& Core() {
  return SequencerCore::Instance();
}

// Shared by the *_malloc calls. The record comes zeroed, so a field the caller never sets reads as
// 0 (no port number specified, no time stamping), and it comes from calloc because the *_free
// calls hand it to std::free.
template <typename Record>
int Allocate(Record** record) {
  if (record == nullptr) return -EINVAL;
  *record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
  return *record == nullptr ? -ENOMEM : 0;
}

// Widens the two unsigned chars of libasound's address to the ints the core's maps use as keys.
Address AddressOf(const snd_seq_addr_t& address) {
  return {address.client, address.port};
}

// The buffer is zeroed first and at most its size less one is copied, so a long name is cut and
// still ends in a zero byte. A null name gives an empty one.
void SetName(char (&into)[kSequencerNameBytes], const char* name) {
  std::memset(into, 0, sizeof into);
  if (name != nullptr) std::strncpy(into, name, sizeof into - 1);
}

}  // namespace

extern "C" {

// --- the handle ---

int snd_seq_open(snd_seq_t** handle, const char* name, int streams, int mode) {
  return Core().Open(handle, name, streams, mode);
}

int snd_seq_close(snd_seq_t* handle) {
  return Core().Close(handle);
}

// A null handle gives -EINVAL. The calls below pass that on as a client number, which no client
// has, so the lookup in the core fails with its own error code.
int snd_seq_client_id(snd_seq_t* handle) {
  return Core().ClientId(handle);
}

int snd_seq_set_client_name(snd_seq_t* seq, const char* name) {
  return Core().SetClientName(seq, name);
}

int snd_seq_poll_descriptors_count(snd_seq_t* handle, short events) {
  return Core().PollDescriptorCount(handle, events);
}

int snd_seq_poll_descriptors(snd_seq_t* handle, struct pollfd* pfds, unsigned int space,
                             short events) {
  return Core().PollDescriptors(handle, pfds, space, events);
}

// --- clients ---

size_t snd_seq_client_info_sizeof(void) {
  // The caller may reserve the record on its own stack with this size, so it has to be that of the
  // very struct the getters and setters use.
  return sizeof(snd_seq_client_info_t);
}

int snd_seq_client_info_malloc(snd_seq_client_info_t** ptr) {
  return Allocate(ptr);
}

void snd_seq_client_info_free(snd_seq_client_info_t* ptr) {
  std::free(ptr);
}

void snd_seq_client_info_copy(snd_seq_client_info_t* dst, const snd_seq_client_info_t* src) {
  *dst = *src;
}

int snd_seq_client_info_get_client(const snd_seq_client_info_t* info) {
  return info->client;
}

void snd_seq_client_info_set_client(snd_seq_client_info_t* info, int client) {
  // To list the clients from the start, a caller sets -1 here, since the query looks for the next
  // number above this one.
  info->client = client;
}

snd_seq_client_type_t snd_seq_client_info_get_type(const snd_seq_client_info_t* info) {
  return static_cast<snd_seq_client_type_t>(info->type);
}

const char* snd_seq_client_info_get_name(snd_seq_client_info_t* info) {
  // Points into the record: the text changes with the next query into the same record and ends
  // with it.
  return info->name;
}

int snd_seq_client_info_get_pid(const snd_seq_client_info_t* info) {
  return info->pid;
}

int snd_seq_client_info_get_card(const snd_seq_client_info_t* info) {
  // -1 for a client that belongs to no card.
  return info->card;
}

int snd_seq_client_info_get_num_ports(const snd_seq_client_info_t* info) {
  return info->ports;
}

int snd_seq_get_client_info(snd_seq_t* handle, snd_seq_client_info_t* info) {
  return Core().GetClientInfo(Core().ClientId(handle), info);
}

// The handle plays no part, as every client may look at every other.
int snd_seq_get_any_client_info(snd_seq_t*, int client, snd_seq_client_info_t* info) {
  return Core().GetClientInfo(client, info);
}

// The record is both the position and the answer. With clients 0, 14 and 20, a record set to -1 is
// filled with 0, then 14, then 20, and after that the call returns -ENOENT.
int snd_seq_query_next_client(snd_seq_t*, snd_seq_client_info_t* info) {
  return Core().NextClient(info);
}

// --- ports ---

size_t snd_seq_port_info_sizeof(void) {
  return sizeof(snd_seq_port_info_t);
}

int snd_seq_port_info_malloc(snd_seq_port_info_t** ptr) {
  return Allocate(ptr);
}

void snd_seq_port_info_free(snd_seq_port_info_t* ptr) {
  std::free(ptr);
}

void snd_seq_port_info_copy(snd_seq_port_info_t* dst, const snd_seq_port_info_t* src) {
  *dst = *src;
}

int snd_seq_port_info_get_client(const snd_seq_port_info_t* info) {
  return info->addr.client;
}

int snd_seq_port_info_get_port(const snd_seq_port_info_t* info) {
  return info->addr.port;
}

const snd_seq_addr_t* snd_seq_port_info_get_addr(const snd_seq_port_info_t* info) {
  return &info->addr;
}

const char* snd_seq_port_info_get_name(const snd_seq_port_info_t* info) {
  return info->name;
}

unsigned int snd_seq_port_info_get_capability(const snd_seq_port_info_t* info) {
  return info->capability;
}

unsigned int snd_seq_port_info_get_type(const snd_seq_port_info_t* info) {
  return info->type;
}

int snd_seq_port_info_get_midi_channels(const snd_seq_port_info_t* info) {
  return info->midiChannels;
}

int snd_seq_port_info_get_timestamping(const snd_seq_port_info_t* info) {
  return info->timestamping;
}

void snd_seq_port_info_set_client(snd_seq_port_info_t* info, int client) {
  // Only the low eight bits fit the address: client 128 stays 128.
  info->addr.client = static_cast<unsigned char>(client);
}

void snd_seq_port_info_set_port(snd_seq_port_info_t* info, int port) {
  // -1 is stored as 255. The port query adds one and wraps to 0, which is how a listing starts at
  // the first port.
  info->addr.port = static_cast<unsigned char>(port);
}

void snd_seq_port_info_set_addr(snd_seq_port_info_t* info, const snd_seq_addr_t* addr) {
  info->addr = *addr;
}

void snd_seq_port_info_set_name(snd_seq_port_info_t* info, const char* name) {
  // An empty name has a meaning when the record goes to snd_seq_set_port_info: the port keeps the
  // name it has.
  SetName(info->name, name);
}

void snd_seq_port_info_set_capability(snd_seq_port_info_t* info, unsigned int capability) {
  info->capability = capability;
}

void snd_seq_port_info_set_type(snd_seq_port_info_t* info, unsigned int type) {
  info->type = type;
}

void snd_seq_port_info_set_midi_channels(snd_seq_port_info_t* info, int channels) {
  info->midiChannels = channels;
}

void snd_seq_port_info_set_port_specified(snd_seq_port_info_t* info, int val) {
  // Nonzero makes port creation use the number in the address, or fail with -EBUSY if it is taken;
  // zero lets the core pick the lowest free one.
  info->portSpecified = val;
}

void snd_seq_port_info_set_timestamping(snd_seq_port_info_t* info, int enable) {
  // Nonzero makes the core stamp events as they arrive at this port.
  info->timestamping = enable;
}

void snd_seq_port_info_set_timestamp_real(snd_seq_port_info_t* info, int realtime) {
  // Chooses the stamp's form: nonzero gives seconds and nanoseconds. It counts only while
  // timestamping is on.
  info->timestampReal = realtime;
}

void snd_seq_port_info_set_timestamp_queue(snd_seq_port_info_t* info, int queue) {
  // Goes into the queue field of each stamped event; the queue need not exist.
  info->timestampQueue = queue;
}

int snd_seq_get_port_info(snd_seq_t* handle, int port, snd_seq_port_info_t* info) {
  return Core().GetPortInfo(Core().ClientId(handle), port, info);
}

int snd_seq_get_any_port_info(snd_seq_t*, int client, int port, snd_seq_port_info_t* info) {
  return Core().GetPortInfo(client, port, info);
}

int snd_seq_set_port_info(snd_seq_t* handle, int port, snd_seq_port_info_t* info) {
  return Core().SetPortInfo(handle, port, info);
}

// Stays within the client in the record's address and steps from its port number, so the caller
// sets both before the first call.
int snd_seq_query_next_port(snd_seq_t*, snd_seq_port_info_t* info) {
  return Core().NextPort(info);
}

int snd_seq_create_port(snd_seq_t* handle, snd_seq_port_info_t* info) {
  return Core().CreatePort(handle, info);
}

int snd_seq_create_simple_port(snd_seq_t* seq, const char* name, unsigned int caps,
                               unsigned int type) {
  // Zeroed, so portSpecified is 0 and the port gets the lowest free number: 0 for a client's first
  // port, 1 for its second.
  snd_seq_port_info_t info{};
  SetName(info.name, name);
  info.capability = caps;
  info.type = type;
  info.midiChannels = 16;
  const int result = Core().CreatePort(seq, &info);
  // The core wrote the chosen address back into info. Unlike snd_seq_create_port, which returns 0,
  // this call returns the port number.
  return result < 0 ? result : info.addr.port;
}

int snd_seq_delete_port(snd_seq_t* handle, int port) {
  return Core().DeletePort(handle, port);
}

int snd_seq_delete_simple_port(snd_seq_t* seq, int port) {
  return Core().DeletePort(seq, port);
}

// --- subscriptions ---

size_t snd_seq_port_subscribe_sizeof(void) {
  return sizeof(snd_seq_port_subscribe_t);
}

int snd_seq_port_subscribe_malloc(snd_seq_port_subscribe_t** ptr) {
  return Allocate(ptr);
}

void snd_seq_port_subscribe_free(snd_seq_port_subscribe_t* ptr) {
  std::free(ptr);
}

void snd_seq_port_subscribe_set_sender(snd_seq_port_subscribe_t* info, const snd_seq_addr_t* addr) {
  info->sender = *addr;
}

void snd_seq_port_subscribe_set_dest(snd_seq_port_subscribe_t* info, const snd_seq_addr_t* addr) {
  info->dest = *addr;
}

const snd_seq_addr_t* snd_seq_port_subscribe_get_sender(const snd_seq_port_subscribe_t* info) {
  return &info->sender;
}

const snd_seq_addr_t* snd_seq_port_subscribe_get_dest(const snd_seq_port_subscribe_t* info) {
  return &info->dest;
}

void snd_seq_port_subscribe_set_time_update(snd_seq_port_subscribe_t* info, int val) {
  // Kept in the record only: subscribing reads nothing but the two addresses.
  info->timeUpdate = val;
}

void snd_seq_port_subscribe_set_time_real(snd_seq_port_subscribe_t* info, int val) {
  info->timeReal = val;
}

int snd_seq_subscribe_port(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) {
  if (sub == nullptr) return -EINVAL;
  // The caller is the connector and may be neither end, as when a patchbay program joins two
  // others; the core then checks the rights of both ports.
  return Core().Subscribe(Core().ClientId(handle), AddressOf(sub->sender), AddressOf(sub->dest));
}

int snd_seq_unsubscribe_port(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) {
  if (sub == nullptr) return -EINVAL;
  return Core().Unsubscribe(Core().ClientId(handle), AddressOf(sub->sender), AddressOf(sub->dest));
}

// Here the caller's port receives. As the caller is also the connector, only the source port has
// to allow the subscription. A null handle makes self negative, no port is found there, and the
// result is -EINVAL.
int snd_seq_connect_from(snd_seq_t* seq, int my_port, int src_client, int src_port) {
  const int self = Core().ClientId(seq);
  return Core().Subscribe(self, {src_client, src_port}, {self, my_port});
}

// The mirror image: the caller's port sends, and the destination must allow writing.
int snd_seq_connect_to(snd_seq_t* seq, int my_port, int dest_client, int dest_port) {
  const int self = Core().ClientId(seq);
  return Core().Subscribe(self, {self, my_port}, {dest_client, dest_port});
}

// Must name the ends in the same order as the connecting call, since a subscription is found by
// its exact pair of sender and destination.
int snd_seq_disconnect_from(snd_seq_t* seq, int my_port, int src_client, int src_port) {
  const int self = Core().ClientId(seq);
  return Core().Unsubscribe(self, {src_client, src_port}, {self, my_port});
}

int snd_seq_disconnect_to(snd_seq_t* seq, int my_port, int dest_client, int dest_port) {
  const int self = Core().ClientId(seq);
  return Core().Unsubscribe(self, {self, my_port}, {dest_client, dest_port});
}

// --- queues: they exist and belong to their client; nothing is scheduled on them ---

int snd_seq_alloc_queue(snd_seq_t* handle) {
  return Core().AllocQueue(handle);
}

// The name is dropped; queues are known by number alone.
int snd_seq_alloc_named_queue(snd_seq_t* seq, const char*) {
  return Core().AllocQueue(seq);
}

// Only the client that allocated the queue may free it; another gets -EPERM.
int snd_seq_free_queue(snd_seq_t* handle, int q) {
  return Core().FreeQueue(handle, q);
}

size_t snd_seq_queue_tempo_sizeof(void) {
  return sizeof(snd_seq_queue_tempo_t);
}

int snd_seq_queue_tempo_malloc(snd_seq_queue_tempo_t** ptr) {
  return Allocate(ptr);
}

void snd_seq_queue_tempo_free(snd_seq_queue_tempo_t* ptr) {
  std::free(ptr);
}

void snd_seq_queue_tempo_set_tempo(snd_seq_queue_tempo_t* info, unsigned int tempo) {
  info->tempo = tempo;
}

void snd_seq_queue_tempo_set_ppq(snd_seq_queue_tempo_t* info, int ppq) {
  info->ppq = ppq;
}

// The tempo is ignored. The call succeeds for a queue that exists and fails with -EINVAL
// otherwise.
int snd_seq_set_queue_tempo(snd_seq_t* handle, int q, snd_seq_queue_tempo_t*) {
  return Core().UseQueue(handle, q);
}

// Starting, stopping or continuing a queue changes nothing, so again only its existence is
// checked.
int snd_seq_control_queue(snd_seq_t* seq, int q, int, int, snd_seq_event_t*) {
  return Core().UseQueue(seq, q);
}

// --- events ---

int snd_seq_event_output(snd_seq_t* handle, snd_seq_event_t* ev) {
  // Nothing is delivered yet: the event waits on the handle until a drain. The result is the
  // number of events now waiting.
  return Core().Output(handle, ev);
}

int snd_seq_event_output_direct(snd_seq_t* handle, snd_seq_event_t* ev) {
  // The event joins the end of the handle's waiting list and the whole list is sent, so order is
  // kept: with two events already waiting, this call delivers three.
  const int queued = Core().Output(handle, ev);
  return queued < 0 ? queued : Core().Drain(handle);
}

int snd_seq_drain_output(snd_seq_t* handle) {
  return Core().Drain(handle);
}

// The second argument, which asks libasound to fetch from the kernel first, has no effect: arrived
// events are already in the handle's one queue, and their number is the result.
int snd_seq_event_input_pending(snd_seq_t* seq, int) {
  return Core().InputPending(seq);
}

// Blocks on an empty queue unless the handle was opened non-blocking, which gives -EAGAIN.
int snd_seq_event_input(snd_seq_t* handle, snd_seq_event_t** ev) {
  return Core().Input(handle, ev);
}

// Events handed out stay the handle's until its next input call.
int snd_seq_free_event(snd_seq_event_t*) {
  return 0;
}

}  // extern "C"
