#include "platform/midi/rtmidi/AlsaSequencer.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace orsa::platform::midi {
namespace {

// The kernel's own client (timer, announcements) has no MIDI ports to offer.
constexpr int kSystemClient = 0;
constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
// The kinds of port that carry MIDI, as RtMidi lists them.
constexpr unsigned kMidiTypes =
    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION;

bool Has(unsigned capabilities, unsigned wanted) {
  return (capabilities & wanted) == wanted;
}

void Quiet(const char*, int, const char*, int, const char*, ...) {}

// The library prints its own failures to standard error; the driver says what they mean instead.
void SilenceLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&Quiet); });
}

}  // namespace

std::unique_ptr<AlsaSequencer> AlsaSequencer::Open(const std::string& clientName, int& error) {
  SilenceLibrary();
  snd_seq_t* seq = nullptr;
  error = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0);
  if (error >= 0 && seq == nullptr) error = -ENODEV;
  if (error < 0) return nullptr;
  error = 0;
  snd_seq_set_client_name(seq, clientName.c_str());
  return std::unique_ptr<AlsaSequencer>(new AlsaSequencer(seq));
}

AlsaSequencer::AlsaSequencer(snd_seq_t* seq) : seq_(seq) {}

AlsaSequencer::~AlsaSequencer() {
  Close();
}

void AlsaSequencer::Close() {
  std::lock_guard lock(mutex_);
  if (seq_ != nullptr) snd_seq_close(seq_);
  seq_ = nullptr;
}

template <typename Visit>
void AlsaSequencer::ForEachPort(Visit visit) {
  if (seq_ == nullptr) return;
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq_, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == kSystemClient) continue;
    const int pid = snd_seq_client_info_get_pid(client);
    const std::string clientName = snd_seq_client_info_get_name(client);
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq_, port) >= 0) visit(pid, clientName, port);
  }
}

std::vector<ListedPort<AlsaAddress>> AlsaSequencer::List(bool readable) {
  std::vector<ListedPort<AlsaAddress>> listed;
  std::lock_guard lock(mutex_);
  const int self = getpid();
  ForEachPort([&](int pid, const std::string& clientName, snd_seq_port_info_t* port) {
    if (pid == self) return;
    if (!Has(snd_seq_port_info_get_capability(port), readable ? kReadable : kWritable)) return;
    if ((snd_seq_port_info_get_type(port) & kMidiTypes) == 0) return;
    const AlsaAddress address{snd_seq_port_info_get_client(port), snd_seq_port_info_get_port(port)};
    const std::string name = snd_seq_port_info_get_name(port);
    // The address is the unit: one port of a device serves both directions.
    const std::string at = std::to_string(address.client) + ":" + std::to_string(address.port);
    listed.push_back({address, name, clientName + ":" + name + " " + at, at});
  });
  return listed;
}

std::optional<AlsaAddress> AlsaSequencer::FindOwn(const std::string& name, bool input,
                                                  const std::set<AlsaAddress>& taken) {
  std::optional<AlsaAddress> found;
  std::lock_guard lock(mutex_);
  const int self = getpid();
  ForEachPort([&](int pid, const std::string&, snd_seq_port_info_t* port) {
    if (pid != self || found) return;
    if (name != snd_seq_port_info_get_name(port)) return;
    if (!Has(snd_seq_port_info_get_capability(port), input ? kWritable : kReadable)) return;
    const AlsaAddress address{snd_seq_port_info_get_client(port), snd_seq_port_info_get_port(port)};
    if (taken.count(address) == 0) found = address;
  });
  return found;
}

bool AlsaSequencer::Connect(AlsaAddress sender, AlsaAddress destination) {
  std::lock_guard lock(mutex_);
  if (seq_ == nullptr) return false;
  snd_seq_addr_t from{static_cast<unsigned char>(sender.client),
                      static_cast<unsigned char>(sender.port)};
  snd_seq_addr_t to{static_cast<unsigned char>(destination.client),
                    static_cast<unsigned char>(destination.port)};
  snd_seq_port_subscribe_t* subscription;
  snd_seq_port_subscribe_alloca(&subscription);
  snd_seq_port_subscribe_set_sender(subscription, &from);
  snd_seq_port_subscribe_set_dest(subscription, &to);
  return snd_seq_subscribe_port(seq_, subscription) == 0;
}

}  // namespace orsa::platform::midi
