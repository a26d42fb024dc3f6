#pragma once
// The device: its components with their modes and flash, answering what the host sends through
// whatever ports it is given. All its work, delayed answers included, runs as scheduler tasks, so
// on the virtual clock a whole conversation is exact and repeatable. Every public call is safe
// from any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "devsim/BulkDump.h"
#include "devsim/CommandMessage.h"
#include "devsim/DeviceConfig.h"
#include "devsim/DevicePorts.h"
#include "devsim/NoiseSource.h"
#include "devsim/Transcript.h"
#include "platform/Scheduler.h"

namespace orsa::devsim {

// Mode values as the device reports them.
inline constexpr int kModeNormal = 0;
inline constexpr int kModeUpdate = 1;

struct ComponentCounters {
  int erases = 0;              // erases done
  int bulkDumps = 0;           // bulk dumps received for the component
  int blocksWritten = 0;       // distinct blocks written since the last erase
  int refusals = 0;            // 0x7F replies sent
  int failedAcknowledges = 0;  // 0x51 replies with a value other than 0
};

class DeviceModel : public std::enable_shared_from_this<DeviceModel> {
 public:
  // The scheduler must outlive every task the device posts; the ports are shared with it.
  static std::shared_ptr<DeviceModel> Create(platform::IScheduler& scheduler,
                                             std::shared_ptr<IDevicePorts> ports,
                                             DeviceConfig config);
  ~DeviceModel();
  DeviceModel(const DeviceModel&) = delete;
  DeviceModel& operator=(const DeviceModel&) = delete;

  // Publishes the ports and starts the heartbeats; nothing if already on.
  void PowerOn();
  // Withdraws the ports and drops all pending work, a reboot in progress included.
  void PowerOff();
  // One message from the host, taken in on the scheduler's thread.
  void Receive(const std::vector<uint8_t>& message);
  // One message from the host, taken in on the calling thread: what the device does at once (an
  // answer its timing profile gives no delay) is done and handed to the ports before this
  // returns; what takes time, and the ports vanishing or coming back, go to the scheduler.
  void ReceiveNow(const std::vector<uint8_t>& message);
  // Replaces the faults from now on (noise excepted), e.g. to clear them between two runs.
  void SetFaults(Faults faults);

  bool Online() const;
  char ModelCharacter() const;
  int Mode(Component component) const;
  // What a version or checksum request would answer now.
  uint16_t InstalledVersion(Component component) const;
  uint16_t InstalledChecksum(Component component) const;
  std::vector<uint8_t> Flash(Component component) const;
  ComponentCounters Counters(Component component) const;
  int Requests(Component component, RequestKind kind) const;
  int Reboots() const;
  PortNames Names() const;
  Transcript& GetTranscript() { return transcript_; }

 private:
  struct ComponentState {
    int mode = kModeNormal;
    uint16_t version = 0;     // as configured, until the first erase
    uint16_t checksum = 0;    // likewise
    bool flashKnown = false;  // erased or written since power-on: reports come from the flash
    bool erasedOnce = false;
    std::vector<uint8_t> flash;
    std::vector<bool> written;  // blocks written since the last erase
    ComponentCounters counters;
    std::array<int, kRequestKinds> requests{};
  };
  enum class RebootInto { UpdateMode, NormalOperation };
  struct Effect {
    enum class Kind { Publish, Withdraw, Send } kind;
    std::vector<uint8_t> bytes;
  };

  DeviceModel(platform::IScheduler& scheduler, std::shared_ptr<IDevicePorts> ports,
              DeviceConfig config);

  // Runs `work` under the lock after `delay`, unless the device has been switched off or
  // rebooted meanwhile; at once while a message is taken in now and `delay` is 0.
  void Later(platform::Millis delay, std::function<void()> work);
  // Hands what the locked code queued to the ports, outside the lock, in order.
  void Flush();
  // Flush for a thread that must not wait on the ports: hands on the queued messages up to the
  // first change of the ports and leaves that and the rest to the scheduler; leaves all of it
  // there while another thread flushes.
  void FlushMessagesNow();
  void FlushLater();

  void TakeInLocked(const std::vector<uint8_t>& message);
  void PowerUpLocked();
  void GoDownLocked();
  // The ports appearing or vanishing, in the transcript.
  void RecordPortsLocked(EventKind kind);
  void RebootLocked(RebootInto into);
  void ScheduleHeartbeatLocked();
  void SendLocked(const std::vector<uint8_t>& message, bool mayDuplicate = true);
  void ReplyLocked(Component component, uint8_t command, uint16_t value);

  void OnCommandLocked(const CommandMessage& command);
  void OnBulkDumpLocked(const std::vector<uint8_t>& message);
  void WriteBlockLocked(const BulkDump& dump);
  void EraseLocked(Component component);

  bool PresentLocked(Component component) const;
  bool SilencedLocked(Component component, RequestKind kind, bool consume);
  std::optional<uint8_t> ResultFaultLocked(Component component, RequestKind kind,
                                           std::optional<uint32_t> block);
  bool RefusalFaultLocked(Component component, uint32_t block);
  int ModeLocked(Component component) const;
  uint16_t VersionLocked(Component component) const;
  uint16_t ChecksumLocked(Component component) const;

  platform::IScheduler& scheduler_;
  std::shared_ptr<IDevicePorts> ports_;
  DeviceConfig config_;
  Transcript transcript_;

  mutable std::mutex mutex_;
  std::vector<Effect> outbox_;
  std::mutex flushMutex_;  // keeps the order of effects queued by different threads
  uint64_t epoch_ = 0;     // changes at every power change; work scheduled before it is dropped
  // Inside ReceiveNow: work due at once is done at once.
  bool takingInNow_ = false;
  bool online_ = false;
  char model_;
  int reboots_ = 0;
  std::array<ComponentState, kMaxComponents> components_;
  Faults faults_;  // counts of the faults that act a number of times run down here
  NoiseSource noise_;
};

}  // namespace orsa::devsim
