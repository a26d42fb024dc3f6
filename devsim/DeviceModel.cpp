#include "devsim/DeviceModel.h"

#include <algorithm>

namespace orsa::devsim {
namespace {

constexpr uint8_t kRefusedAcknowledge = 1;  // a block or erase the device will not do now
constexpr uint8_t kUnconfirmed = 1;         // checksum confirmation: the image is incomplete
constexpr uint16_t kVersionMask = 0x3FFF;   // versions travel as 14 bits
constexpr uint8_t kErasedByte = 0xFF;

std::optional<RequestKind> KindOf(const CommandMessage& command) {
  switch (command.command) {
    case kCommandMode:
      return command.value == kModeUpdate ? RequestKind::ModeChange : RequestKind::ModeConfirmation;
    case kCommandHeartbeat:
      return RequestKind::Heartbeat;
    case kCommandErase:
      return RequestKind::Erase;
    case kCommandChecksumConfirmation:
      return RequestKind::ChecksumConfirmation;
    case kCommandRestart:
      return RequestKind::Restart;
    case kCommandVersion:
      return RequestKind::Version;
    case kCommandChecksum:
      return RequestKind::Checksum;
    case kCommandHeartbeatFollowUp:
      return RequestKind::HeartbeatFollowUp;
    default:
      return std::nullopt;
  }
}

// Counts down a fault that acts a number of times; true while it still acts.
bool Consume(int& times) {
  if (times == 0) return false;
  if (times > 0) --times;
  return true;
}

}  // namespace

std::shared_ptr<DeviceModel> DeviceModel::Create(platform::IScheduler& scheduler,
                                                 std::shared_ptr<IDevicePorts> ports,
                                                 DeviceConfig config) {
  return std::shared_ptr<DeviceModel>(
      new DeviceModel(scheduler, std::move(ports), std::move(config)));
}

DeviceModel::DeviceModel(platform::IScheduler& scheduler, std::shared_ptr<IDevicePorts> ports,
                         DeviceConfig config)
    : scheduler_(scheduler),
      ports_(std::move(ports)),
      config_(std::move(config)),
      model_(config_.model),
      faults_(config_.faults),
      noise_(config_.faults.noiseRate, config_.faults.noiseSeed, config_.faults.noiseKinds) {
  for (int i = 0; i < kMaxComponents; ++i) {
    components_[i].mode = config_.modes[i];
    components_[i].version = config_.versions[i];
    components_[i].checksum = config_.checksums[i];
  }
}

DeviceModel::~DeviceModel() {
  PowerOff();
}

void DeviceModel::PowerOn() {
  {
    std::lock_guard lock(mutex_);
    if (online_) return;
    ++epoch_;
    PowerUpLocked();
  }
  Flush();
}

void DeviceModel::PowerOff() {
  {
    std::lock_guard lock(mutex_);
    GoDownLocked();
  }
  Flush();
}

void DeviceModel::SetFaults(Faults faults) {
  std::lock_guard lock(mutex_);
  faults_ = std::move(faults);
}

void DeviceModel::Receive(const std::vector<uint8_t>& message) {
  std::lock_guard lock(mutex_);
  // Taken in on the scheduler's thread, so that a transport's callback only queues.
  Later(0, [this, message] { TakeInLocked(message); });
}

void DeviceModel::ReceiveNow(const std::vector<uint8_t>& message) {
  {
    std::lock_guard lock(mutex_);
    takingInNow_ = true;
    TakeInLocked(message);
    takingInNow_ = false;
  }
  FlushMessagesNow();
}

void DeviceModel::TakeInLocked(const std::vector<uint8_t>& message) {
  // Arrived while the ports were being taken away: a device that is off hears nothing.
  if (!online_) return;
  transcript_.Record(scheduler_.Now(), EventKind::kToDevice, Names().hostOutput, message);
  if (message.size() < 4 || message[0] != kSysExStart || message[1] != kManufacturer ||
      message[2] != kSubId) {
    return;
  }
  switch (message[3] >> 4) {
    case kClassBulkDump:
      OnBulkDumpLocked(message);
      break;
    case kClassCommand:
      if (const auto command = ParseCommandMessage(message)) OnCommandLocked(*command);
      break;
    default:
      break;
  }
}

void DeviceModel::Later(platform::Millis delay, std::function<void()> work) {
  if (takingInNow_ && delay <= 0) {
    work();
    return;
  }
  scheduler_.Post(delay, [weak = weak_from_this(), epoch = epoch_, work = std::move(work)] {
    const auto self = weak.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->mutex_);
      if (self->epoch_ != epoch) return;
      work();
    }
    self->Flush();
  });
}

void DeviceModel::Flush() {
  std::lock_guard order(flushMutex_);
  std::vector<Effect> effects;
  {
    std::lock_guard lock(mutex_);
    effects.swap(outbox_);
  }
  for (const Effect& effect : effects) {
    switch (effect.kind) {
      case Effect::Kind::Publish:
        ports_->Publish(Names(), [weak = weak_from_this(), now = ports_->AnswerWithinDelivery()](
                                     std::vector<uint8_t> message) {
          const auto self = weak.lock();
          if (!self) return;
          if (now) {
            self->ReceiveNow(message);
          } else {
            self->Receive(message);
          }
        });
        break;
      case Effect::Kind::Withdraw:
        ports_->Withdraw();
        break;
      case Effect::Kind::Send:
        ports_->Send(effect.bytes);
        break;
    }
  }
}

void DeviceModel::FlushMessagesNow() {
  std::unique_lock order(flushMutex_, std::try_to_lock);
  if (!order) {
    FlushLater();
    return;
  }
  std::vector<Effect> messages;
  bool rest = false;
  {
    std::lock_guard lock(mutex_);
    const auto end = std::find_if(outbox_.begin(), outbox_.end(), [](const Effect& effect) {
      return effect.kind != Effect::Kind::Send;
    });
    messages.assign(std::make_move_iterator(outbox_.begin()), std::make_move_iterator(end));
    outbox_.erase(outbox_.begin(), end);
    rest = !outbox_.empty();
  }
  for (const Effect& message : messages) ports_->Send(message.bytes);
  order.unlock();
  if (rest) FlushLater();
}

void DeviceModel::FlushLater() {
  scheduler_.Post(0, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->Flush();
  });
}

void DeviceModel::PowerUpLocked() {
  online_ = true;
  outbox_.push_back({Effect::Kind::Publish, {}});
  RecordPortsLocked(EventKind::kPortAppeared);
  if (config_.heartbeatOnPowerUp &&
      !SilencedLocked(Component::Main, RequestKind::Heartbeat, false)) {
    SendLocked(EncodeHeartbeat(model_, static_cast<uint8_t>(ModeLocked(Component::Main))));
  }
  ScheduleHeartbeatLocked();
}

void DeviceModel::GoDownLocked() {
  ++epoch_;
  if (!online_) return;
  online_ = false;
  outbox_.push_back({Effect::Kind::Withdraw, {}});
  RecordPortsLocked(EventKind::kPortVanished);
}

void DeviceModel::RecordPortsLocked(EventKind kind) {
  // One line per name: the usual pair of one name is one device to the host.
  const PortNames names = Names();
  transcript_.Record(scheduler_.Now(), kind, names.hostInput);
  if (!names.hostOutput.empty() && names.hostOutput != names.hostInput) {
    transcript_.Record(scheduler_.Now(), kind, names.hostOutput);
  }
}

void DeviceModel::RebootLocked(RebootInto into) {
  ++reboots_;
  GoDownLocked();
  if (faults_.neverReturnAfterReboot == reboots_) return;
  Later(config_.profile.rebootDuration, [this, into] {
    // DSP and Sub run on through Main's reboot and keep their modes.
    components_[Index(Component::Main)].mode =
        into == RebootInto::UpdateMode ? kModeUpdate : kModeNormal;
    if (into == RebootInto::NormalOperation && faults_.modelAfterRestart) {
      model_ = *faults_.modelAfterRestart;
    }
    PowerUpLocked();
  });
}

void DeviceModel::ScheduleHeartbeatLocked() {
  if (config_.heartbeatPeriod <= 0) return;
  Later(config_.heartbeatPeriod, [this] {
    if (!SilencedLocked(Component::Main, RequestKind::Heartbeat, false)) {
      SendLocked(EncodeHeartbeat(model_, static_cast<uint8_t>(ModeLocked(Component::Main))));
    }
    ScheduleHeartbeatLocked();
  });
}

void DeviceModel::SendLocked(const std::vector<uint8_t>& message, bool mayDuplicate) {
  if (!online_) return;
  if (auto noise = noise_.Before(message)) {
    transcript_.Record(scheduler_.Now(), EventKind::kFromDevice, Names().hostInput, *noise);
    outbox_.push_back({Effect::Kind::Send, std::move(*noise)});
  }
  transcript_.Record(scheduler_.Now(), EventKind::kFromDevice, Names().hostInput, message);
  outbox_.push_back({Effect::Kind::Send, message});

  if (!mayDuplicate || message.size() != kCommandMessageLength) return;
  for (DuplicateFault& duplicate : faults_.duplicates) {
    if (duplicate.replyCommand == message[7] && Consume(duplicate.times)) {
      Later(duplicate.delay, [this, message] { SendLocked(message, false); });
      return;
    }
  }
}

void DeviceModel::ReplyLocked(Component component, uint8_t command, uint16_t value) {
  SendLocked(EncodeCommandMessage({Address(component), command, value}));
}

void DeviceModel::OnCommandLocked(const CommandMessage& command) {
  const auto component = ComponentFromAddress(command.address);
  const auto kind = KindOf(command);
  if (!component || !kind || !PresentLocked(*component)) return;
  // The heartbeat is the whole device's, asked of Main only.
  if (*kind == RequestKind::Heartbeat && *component != Component::Main) return;

  const Component c = *component;
  ComponentState& state = components_[Index(c)];
  ++state.requests[static_cast<int>(*kind)];
  if (SilencedLocked(c, *kind, true)) return;

  const TimingProfile& timing = config_.profile;
  switch (*kind) {
    case RequestKind::ModeConfirmation:
      Later(timing.replyDelay, [this, c] { ReplyLocked(c, kReplyMode, ModeLocked(c)); });
      break;
    case RequestKind::ModeChange:
      if (c == Component::Main) {
        RebootLocked(RebootInto::UpdateMode);
        break;
      }
      Later(timing.replyDelay, [this, c] {
        components_[Index(c)].mode = kModeUpdate;
        ReplyLocked(c, kReplyMode, ModeLocked(c));
      });
      break;
    case RequestKind::Heartbeat:
      Later(timing.replyDelay, [this] {
        SendLocked(EncodeHeartbeat(model_, static_cast<uint8_t>(ModeLocked(Component::Main))));
      });
      break;
    case RequestKind::Erase: {
      const auto fault = ResultFaultLocked(c, RequestKind::Erase, std::nullopt);
      Later(timing.eraseDuration[Index(c)], [this, c, fault] {
        uint8_t result = ModeLocked(c) == kModeUpdate ? 0 : kRefusedAcknowledge;
        if (fault) result = *fault;
        if (result == 0) EraseLocked(c);
        ReplyLocked(c, kReplyErase, result);
      });
      break;
    }
    case RequestKind::Version:
      Later(timing.replyDelay,
            [this, c] { ReplyLocked(c, kReplyVersion, VersionLocked(c) & kVersionMask); });
      break;
    case RequestKind::ChecksumConfirmation: {
      const auto fault = ResultFaultLocked(c, RequestKind::ChecksumConfirmation, std::nullopt);
      Later(timing.replyDelay, [this, c, fault] {
        const ComponentState& s = components_[Index(c)];
        const bool complete = s.erasedOnce && std::all_of(s.written.begin(), s.written.end(),
                                                          [](bool b) { return b; });
        uint8_t result = complete ? 0 : kUnconfirmed;
        if (fault) result = *fault;
        ReplyLocked(c, kReplyChecksumConfirmation, result);
      });
      break;
    }
    case RequestKind::Checksum:
      Later(timing.replyDelay, [this, c] {
        const uint16_t checksum = ChecksumLocked(c);
        for (uint8_t reply = kReplyChecksumFirst; reply <= kReplyChecksumLast; ++reply) {
          const int shift = 4 * (kReplyChecksumLast - reply);
          ReplyLocked(c, reply, (checksum >> shift) & 0x0F);
        }
      });
      break;
    case RequestKind::Restart:
      if (c == Component::Main) {
        RebootLocked(RebootInto::NormalOperation);
        break;
      }
      Later(timing.restartDuration, [this, c] {
        components_[Index(c)].mode = kModeNormal;
        ReplyLocked(c, kReplyMode, ModeLocked(c));
      });
      break;
    case RequestKind::HeartbeatFollowUp:
    case RequestKind::BulkDump:
      break;
  }
}

void DeviceModel::OnBulkDumpLocked(const std::vector<uint8_t>& message) {
  BulkDumpDecoding decoding = DecodeBulkDump(message);
  if (decoding.componentKnown && !PresentLocked(decoding.dump.component)) {
    decoding.componentKnown = false;
    decoding.error = BulkDumpError::ComponentTag;
  }
  if (decoding.error == BulkDumpError::None) decoding.error = FitBlock(decoding.dump);
  // A refusal names the component when the message told which; Main answers for the device.
  const Component c = decoding.componentKnown ? decoding.dump.component : Component::Main;
  ComponentState& state = components_[Index(c)];
  if (decoding.componentKnown) {
    ++state.counters.bulkDumps;
    ++state.requests[static_cast<int>(RequestKind::BulkDump)];
    if (SilencedLocked(c, RequestKind::BulkDump, true)) return;
  }

  const TimingProfile& timing = config_.profile;
  BulkDumpError error = decoding.error;
  if (error == BulkDumpError::None && RefusalFaultLocked(c, decoding.dump.block)) {
    error = BulkDumpError::Refused;
  }
  if (error != BulkDumpError::None) {
    const bool known = decoding.componentKnown;
    Later(timing.replyDelay, [this, c, error, known] {
      if (known) ++components_[Index(c)].counters.refusals;
      ReplyLocked(c, kReplyBlockRefusal, static_cast<uint16_t>(error));
    });
    return;
  }

  const auto fault = ResultFaultLocked(c, RequestKind::BulkDump, decoding.dump.block);
  Later(timing.BlockDelay(c, decoding.dump.block),
        [this, c, fault, dump = std::move(decoding.dump)] {
          uint8_t result = ModeLocked(c) == kModeUpdate ? 0 : kRefusedAcknowledge;
          if (fault) result = *fault;
          if (result == 0) {
            WriteBlockLocked(dump);
          } else {
            ++components_[Index(c)].counters.failedAcknowledges;
          }
          ReplyLocked(c, kReplyBlockAcknowledge, result);
        });
}

void DeviceModel::WriteBlockLocked(const BulkDump& dump) {
  ComponentState& state = components_[Index(dump.component)];
  if (state.flash.empty()) {
    state.flash.assign(Layout(dump.component).imageSize, kErasedByte);
    state.written.assign(BlockCount(dump.component), false);
  }
  state.flashKnown = true;
  std::copy(dump.data.begin(), dump.data.end(), state.flash.begin() + dump.block * kBlockSize);
  if (!state.written[dump.block]) {
    state.written[dump.block] = true;
    ++state.counters.blocksWritten;
  }
}

void DeviceModel::EraseLocked(Component component) {
  ComponentState& state = components_[Index(component)];
  state.flash.assign(Layout(component).imageSize, kErasedByte);
  state.written.assign(BlockCount(component), false);
  state.flashKnown = true;
  state.erasedOnce = true;
  state.counters.blocksWritten = 0;
  ++state.counters.erases;
}

bool DeviceModel::PresentLocked(Component component) const {
  return Index(component) < ComponentCountOfModel(model_);
}

bool DeviceModel::SilencedLocked(Component component, RequestKind kind, bool consume) {
  for (SilenceFault& silence : faults_.silences) {
    if (silence.component != component || silence.kind != kind || silence.times == 0) continue;
    if (consume) Consume(silence.times);
    return true;
  }
  return false;
}

std::optional<uint8_t> DeviceModel::ResultFaultLocked(Component component, RequestKind kind,
                                                      std::optional<uint32_t> block) {
  for (ResultFault& fault : faults_.results) {
    if (fault.component != component || fault.kind != kind) continue;
    if (fault.block && fault.block != block) continue;
    if (Consume(fault.times)) return fault.value;
  }
  return std::nullopt;
}

bool DeviceModel::RefusalFaultLocked(Component component, uint32_t block) {
  for (RefusalFault& refusal : faults_.refusals) {
    if (refusal.component == component && refusal.block == block && Consume(refusal.times)) {
      return true;
    }
  }
  return false;
}

int DeviceModel::ModeLocked(Component component) const {
  if (const auto stuck = faults_.stuckMode[Index(component)]) return *stuck;
  return components_[Index(component)].mode;
}

uint16_t DeviceModel::VersionLocked(Component component) const {
  const ComponentState& state = components_[Index(component)];
  if (!state.flashKnown) return state.version;
  if (const auto wrong = faults_.versionAfterWrite[Index(component)]) return *wrong;
  return ReadImageVersion(component, state.flash);
}

uint16_t DeviceModel::ChecksumLocked(Component component) const {
  const ComponentState& state = components_[Index(component)];
  if (!state.flashKnown) return state.checksum;
  if (const auto wrong = faults_.checksumAfterWrite[Index(component)]) return *wrong;
  return ByteSum(state.flash);
}

bool DeviceModel::Online() const {
  std::lock_guard lock(mutex_);
  return online_;
}

char DeviceModel::ModelCharacter() const {
  std::lock_guard lock(mutex_);
  return model_;
}

int DeviceModel::Mode(Component component) const {
  std::lock_guard lock(mutex_);
  return ModeLocked(component);
}

uint16_t DeviceModel::InstalledVersion(Component component) const {
  std::lock_guard lock(mutex_);
  return VersionLocked(component) & kVersionMask;
}

uint16_t DeviceModel::InstalledChecksum(Component component) const {
  std::lock_guard lock(mutex_);
  return ChecksumLocked(component);
}

std::vector<uint8_t> DeviceModel::Flash(Component component) const {
  std::lock_guard lock(mutex_);
  return components_[Index(component)].flash;
}

ComponentCounters DeviceModel::Counters(Component component) const {
  std::lock_guard lock(mutex_);
  return components_[Index(component)].counters;
}

int DeviceModel::Requests(Component component, RequestKind kind) const {
  std::lock_guard lock(mutex_);
  return components_[Index(component)].requests[static_cast<int>(kind)];
}

int DeviceModel::Reboots() const {
  std::lock_guard lock(mutex_);
  return reboots_;
}

PortNames DeviceModel::Names() const {
  return PortNames{config_.portName + config_.faults.inputNameSuffix,
                   config_.faults.inputWithoutOutput
                       ? std::string()
                       : config_.portName + config_.faults.outputNameSuffix};
}

}  // namespace orsa::devsim
