#pragma once
// The fake's kernel: the sequencer's clients, ports, subscriptions and queues, and the delivery of
// events, following the kernel's rules (lowest free numbers, subscription permissions and
// notifications, per-client input queues that a poll descriptor shows). One lock guards it all;
// device handlers run without it, on a thread of the fake's own.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/common/alsa-sequencer/FakeSequencer.h"
#include "tests/common/alsa-sequencer/SequencerRecords.h"

struct pollfd;

namespace orsa::testing::fakealsa {

// One event with its variable-length data, which the event points into only once handed out.
struct StoredEvent {
  snd_seq_event_t event{};
  std::vector<uint8_t> ext;
};

}  // namespace orsa::testing::fakealsa

// An open sequencer handle: one client of this process.
struct _snd_seq {
  int client = -1;
  bool input = false;
  bool output = false;
  bool nonblocking = false;
  int fd = -1;             // readable while input is queued
  bool signalled = false;  // whether fd is readable now
  std::deque<orsa::testing::fakealsa::StoredEvent> queued;
  orsa::testing::fakealsa::StoredEvent current;              // valid until the next input call
  std::vector<orsa::testing::fakealsa::StoredEvent> unsent;  // output waiting for a drain
  std::condition_variable arrived;                           // for a blocking input call
};

namespace orsa::testing::fakealsa {

class SequencerCore {
 public:
  // Never destroyed: handles may still be closed while the process ends.
  static SequencerCore& Instance();

  // --- libasound's calls ---
  int Open(snd_seq_t** handle, const char* name, int streams, int mode);
  int Close(snd_seq_t* seq);
  int ClientId(snd_seq_t* seq);
  int SetClientName(snd_seq_t* seq, const char* name);
  int GetClientInfo(int client, snd_seq_client_info_t* info);
  int NextClient(snd_seq_client_info_t* info);
  int GetPortInfo(int client, int port, snd_seq_port_info_t* info);
  int NextPort(snd_seq_port_info_t* info);
  int CreatePort(snd_seq_t* seq, snd_seq_port_info_t* info);
  int DeletePort(snd_seq_t* seq, int port);
  int SetPortInfo(snd_seq_t* seq, int port, const snd_seq_port_info_t* info);
  int Subscribe(int connector, Address sender, Address dest);
  int Unsubscribe(int connector, Address sender, Address dest);
  int Output(snd_seq_t* seq, const snd_seq_event_t* event);
  int Drain(snd_seq_t* seq);
  int InputPending(snd_seq_t* seq);
  int Input(snd_seq_t* seq, snd_seq_event_t** event);
  int PollDescriptorCount(snd_seq_t* seq, short events);
  int PollDescriptors(snd_seq_t* seq, pollfd* fds, unsigned space, short events);
  int AllocQueue(snd_seq_t* seq);
  int FreeQueue(snd_seq_t* seq, int queue);
  int UseQueue(snd_seq_t* seq, int queue);

  // --- the tests' control ---
  void Reset();
  void SetOpenError(int error);
  bool AddClient(int client, const std::string& name, int pid, const std::vector<PortSpec>& ports,
                 std::shared_ptr<const DeviceHandler> device = nullptr);
  int AddUsbDevice(UsbDevice device);
  int AddUserClient(const std::string& name, int pid, const std::vector<PortSpec>& ports);
  void RemoveClient(int client);
  void EmitFromDevice(Address port, const std::vector<uint8_t>& bytes,
                      std::optional<RealTimeInsert> insert);
  std::vector<ClientSummary> ClientsOfThisProcess();
  std::vector<Subscription> Subscriptions();

 private:
  struct Port {
    snd_seq_port_info_t info{};
    std::shared_ptr<const DeviceHandler> device;  // a device's line: what arrives goes there
  };
  struct Client {
    std::string name;
    int pid = -1;
    bool kernel = false;
    std::map<int, Port> ports;
    snd_seq_t* handle = nullptr;  // a client of this process
  };
  struct Delivery {
    std::shared_ptr<const DeviceHandler> device;
    std::vector<uint8_t> bytes;
  };

  SequencerCore();

  int FillClientInfoLocked(int client, snd_seq_client_info_t* info);
  Port* FindPortLocked(Address address);
  int LowestFreeClientLocked(int from, int end) const;
  void AddSystemClientLocked();
  void DropClientLocked(int client);
  void DropPortLocked(int client, int port);
  int CheckPermissionLocked(int connector, Address sender, Address dest);
  void NotifyLocked(Address port, int type, const Subscription& subscription);
  // Sends an event from its source port: to the port's subscribers or to its one destination.
  void DispatchLocked(const StoredEvent& event);
  void DeliverLocked(const StoredEvent& event, Address dest);
  void EnqueueLocked(snd_seq_t* seq, StoredEvent event);
  void RunDeliveries();

  std::mutex mutex_;
  std::map<int, Client> clients_;
  std::set<Subscription> subscriptions_;
  std::map<int, int> queues_;  // queue -> owning client
  int openError_ = 0;
  int nextDevice_ = kFirstDeviceClient;

  std::condition_variable deliveriesChanged_;
  std::deque<Delivery> deliveries_;
  bool delivering_ = false;
  std::thread deliveryThread_;
};

}  // namespace orsa::testing::fakealsa
