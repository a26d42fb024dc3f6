#include "platform/midi/rtmidi/RtMidiDriver.h"

#include <RtMidi.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/midi/common/Utf8Name.h"
#include "platform/midi/rtmidi/AlsaSequencer.h"
#include "platform/midi/rtmidi/InputPort.h"
#include "platform/midi/rtmidi/OutputPort.h"
#include "platform/midi/rtmidi/RtMidiErrors.h"

namespace orsa::platform::midi {
namespace {

constexpr const char* kClientName = "orsa-updater";
constexpr const char* kListClientName = "orsa-updater-list";
constexpr const char* kInputPortName = "in";
constexpr const char* kOutputPortName = "out";
constexpr const char* kAlsaSequencerDevice = "/dev/snd/seq";

// A driver is handed back only the handles it made, so they are its own port objects.
RtMidiInPort* Own(MidiInHandle port) {
  return static_cast<RtMidiInPort*>(port);
}
RtMidiOutPort* Own(MidiOutHandle port) {
  return static_cast<RtMidiOutPort*>(port);
}

// Each open port with the address of its virtual port, which is ours until it closes.
template <typename Port>
using OpenPorts = std::map<const void*, std::pair<std::unique_ptr<Port>, AlsaAddress>>;

template <typename Port>
std::unique_ptr<Port> Take(OpenPorts<Port>& ports, const void* port) {
  auto it = ports.find(port);
  if (it == ports.end()) return nullptr;
  std::unique_ptr<Port> taken = std::move(it->second.first);
  ports.erase(it);
  return taken;
}

class RtMidiDriver final : public IMidiDriver {
 public:
  ~RtMidiDriver() override {
    std::vector<std::unique_ptr<RtMidiInPort>> inputs;
    std::vector<std::unique_ptr<RtMidiOutPort>> outputs;
    {
      std::lock_guard lock(portsMutex_);
      for (auto& [handle, entry] : inputs_) inputs.push_back(std::move(entry.first));
      for (auto& [handle, entry] : outputs_) outputs.push_back(std::move(entry.first));
      inputs_.clear();
      outputs_.clear();
    }
    inputs.clear();
    outputs.clear();
    ReapClosed();
  }

  uint32_t InputCount() override { return Count(Direction::kInput); }
  uint32_t OutputCount() override { return Count(Direction::kOutput); }
  MidiResult InputName(uint32_t id, std::wstring& name) override {
    return Name(Direction::kInput, id, name);
  }
  MidiResult OutputName(uint32_t id, std::wstring& name) override {
    return Name(Direction::kOutput, id, name);
  }

  MidiResult OpenInput(MidiInHandle* port, uint32_t id, MidiInProc callback,
                       void* instance) override {
    if (port == nullptr || callback == nullptr) return kInvalidParameter;
    *port = nullptr;
    ReapClosed();
    AlsaAddress chosen;
    if (!Listed(Direction::kInput, id, chosen)) return kBadDeviceId;
    std::lock_guard open(openMutex_);
    AlsaSequencer* sequencer = Sequencer();
    if (sequencer == nullptr) return kNoDriver;
    try {
      auto opened =
          std::make_unique<RtMidiInPort>(RtMidi::LINUX_ALSA, kClientName, callback, instance);
      opened->Input().openVirtualPort(kInputPortName);
      const std::optional<AlsaAddress> own =
          sequencer->FindOwn(kInputPortName, true, TakenAddresses());
      if (!own || !sequencer->Connect(chosen, *own)) return kNoDriver;
      std::lock_guard lock(portsMutex_);
      *port = opened.get();
      inputs_.emplace(*port, std::make_pair(std::move(opened), *own));
      return kNoError;
    } catch (...) {
      return kError;
    }
  }

  MidiResult PrepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Prepare(header);
  }
  MidiResult UnprepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Messages().Unprepare(header);
  }
  MidiResult AddInputBuffer(MidiInHandle port, MidiHeader* header) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Messages().AddBuffer(header);
  }
  MidiResult StartInput(MidiInHandle port) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Messages().Start();
  }
  MidiResult StopInput(MidiInHandle port) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Messages().Stop();
  }
  MidiResult ResetInput(MidiInHandle port) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Messages().Reset();
  }

  // Queued headers are returned (as by a reset) rather than refused with kStillPlaying, so that a
  // port is never left open behind a caller that ignores the result.
  MidiResult CloseInput(MidiInHandle port) override {
    std::unique_ptr<RtMidiInPort> closed;
    {
      std::lock_guard lock(portsMutex_);
      closed = Take(inputs_, port);
    }
    if (!closed) return kInvalidHandle;
    closed->Messages().Shutdown();
    if (closed->Messages().OnCallbackThread()) {
      // RtMidi's thread cannot close its own input; the next call from outside does.
      std::lock_guard lock(portsMutex_);
      closedInputs_.push_back(std::move(closed));
    }
    return kNoError;
  }

  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, MidiOutProc callback,
                        void* instance) override {
    if (port == nullptr || callback == nullptr) return kInvalidParameter;
    *port = nullptr;
    ReapClosed();
    AlsaAddress chosen;
    if (!Listed(Direction::kOutput, id, chosen)) return kBadDeviceId;
    std::lock_guard open(openMutex_);
    AlsaSequencer* sequencer = Sequencer();
    if (sequencer == nullptr) return kNoDriver;
    try {
      auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kClientName);
      out->setErrorCallback(&IgnoreRtMidiError);
      out->openVirtualPort(kOutputPortName);
      auto opened = std::make_unique<RtMidiOutPort>(std::move(out), callback, instance);
      const std::optional<AlsaAddress> own =
          sequencer->FindOwn(kOutputPortName, false, TakenAddresses());
      if (!own || !sequencer->Connect(*own, chosen)) return kNoDriver;
      std::lock_guard lock(portsMutex_);
      *port = opened.get();
      outputs_.emplace(*port, std::make_pair(std::move(opened), *own));
      return kNoError;
    } catch (...) {
      return kError;
    }
  }

  MidiResult PrepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Prepare(header);
  }
  MidiResult UnprepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Sender().Unprepare(header);
  }
  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Sender().Send(header);
  }
  MidiResult ResetOutput(MidiOutHandle port) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Sender().Reset();
  }

  MidiResult CloseOutput(MidiOutHandle port) override {
    std::unique_ptr<RtMidiOutPort> closed;
    {
      std::lock_guard lock(portsMutex_);
      closed = Take(outputs_, port);
    }
    if (!closed) return kInvalidHandle;
    closed->Sender().Shutdown();
    if (closed->Sender().OnSenderThread()) {
      // The sender thread cannot join itself; the next call from outside ends it.
      std::lock_guard lock(portsMutex_);
      closedOutputs_.push_back(std::move(closed));
    }
    return kNoError;
  }

  void CloseForExit() override {
    std::unique_lock lock(listMutex_, std::try_to_lock);
    if (lock.owns_lock() && sequencer_) sequencer_->Close();
  }

 private:
  enum class Direction { kInput, kOutput };

  static MidiResult Prepare(MidiHeader* header) {
    if (header == nullptr || header->data == nullptr || header->bufferLength == 0) {
      return kInvalidParameter;
    }
    header->flags |= kHeaderPrepared;
    return kNoError;
  }

  bool IsOpen(const MidiInPort* port) {
    std::lock_guard lock(portsMutex_);
    return port != nullptr && inputs_.count(port) != 0;
  }
  bool IsOpen(const MidiOutPort* port) {
    std::lock_guard lock(portsMutex_);
    return port != nullptr && outputs_.count(port) != 0;
  }

  std::set<AlsaAddress> TakenAddresses() {
    std::set<AlsaAddress> taken;
    std::lock_guard lock(portsMutex_);
    for (const auto& [handle, entry] : inputs_) taken.insert(entry.second);
    for (const auto& [handle, entry] : outputs_) taken.insert(entry.second);
    return taken;
  }

  // Ports closed from their own callback thread, destroyed here on a caller's thread.
  void ReapClosed() {
    std::vector<std::unique_ptr<RtMidiInPort>> inputs;
    std::vector<std::unique_ptr<RtMidiOutPort>> outputs;
    std::lock_guard lock(portsMutex_);
    auto inputsHere =
        std::stable_partition(closedInputs_.begin(), closedInputs_.end(),
                              [](const auto& port) { return port->Messages().OnCallbackThread(); });
    std::move(inputsHere, closedInputs_.end(), std::back_inserter(inputs));
    closedInputs_.erase(inputsHere, closedInputs_.end());
    auto outputsHere =
        std::stable_partition(closedOutputs_.begin(), closedOutputs_.end(),
                              [](const auto& port) { return port->Sender().OnSenderThread(); });
    std::move(outputsHere, closedOutputs_.end(), std::back_inserter(outputs));
    closedOutputs_.erase(outputsHere, closedOutputs_.end());
  }

  // The sequencer view, opened at first use and again while it cannot be.
  AlsaSequencer* Sequencer() {
    std::lock_guard lock(listMutex_);
    if (!sequencer_ && AlsaSequencerPresent()) sequencer_ = AlsaSequencer::Open(kListClientName);
    return sequencer_.get();
  }

  uint32_t Count(Direction direction) {
    AlsaSequencer* sequencer = Sequencer();
    std::vector<AlsaListedPort> listed;
    if (sequencer != nullptr) listed = sequencer->List(direction == Direction::kInput);
    std::lock_guard lock(listMutex_);
    std::vector<AlsaListedPort>& snapshot = Snapshot(direction);
    snapshot = std::move(listed);
    return static_cast<uint32_t>(snapshot.size());
  }

  MidiResult Name(Direction direction, uint32_t id, std::wstring& name) {
    name.clear();
    std::lock_guard lock(listMutex_);
    const std::vector<AlsaListedPort>& snapshot = Snapshot(direction);
    if (id >= snapshot.size()) return kBadDeviceId;
    name = WideFromUtf8(snapshot[id].name);
    return kNoError;
  }

  bool Listed(Direction direction, uint32_t id, AlsaAddress& address) {
    std::lock_guard lock(listMutex_);
    const std::vector<AlsaListedPort>& snapshot = Snapshot(direction);
    if (id >= snapshot.size()) return false;
    address = snapshot[id].address;
    return true;
  }

  std::vector<AlsaListedPort>& Snapshot(Direction direction) {
    return direction == Direction::kInput ? listedInputs_ : listedOutputs_;
  }

  // Serializes opening, so that the port RtMidi has just made is the only new one of ours.
  std::mutex openMutex_;

  std::mutex listMutex_;
  std::unique_ptr<AlsaSequencer> sequencer_;
  std::vector<AlsaListedPort> listedInputs_;
  std::vector<AlsaListedPort> listedOutputs_;

  std::mutex portsMutex_;
  OpenPorts<RtMidiInPort> inputs_;
  OpenPorts<RtMidiOutPort> outputs_;
  std::vector<std::unique_ptr<RtMidiInPort>> closedInputs_;
  std::vector<std::unique_ptr<RtMidiOutPort>> closedOutputs_;
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateRtMidiDriver() {
  return std::make_shared<RtMidiDriver>();
}

bool AlsaSequencerPresent() {
  std::error_code error;
  return std::filesystem::exists(kAlsaSequencerDevice, error);
}

}  // namespace orsa::platform::midi
