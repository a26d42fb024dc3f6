#include "platform/midi/rtmidi/RtMidiDriver.h"

#include <RtMidi.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/rtmidi/ApiSelection.h"
#include "platform/midi/rtmidi/InputPort.h"
#include "platform/midi/rtmidi/OutputPort.h"
#include "platform/midi/rtmidi/PortName.h"
#include "platform/midi/rtmidi/RtMidiErrors.h"

namespace orsa::platform::midi {
namespace {

constexpr const char* kClientName = "orsa-updater";
constexpr const char* kListClientName = "orsa-updater-list";
constexpr const char* kInputPortName = "in";
constexpr const char* kOutputPortName = "out";

// A driver is handed back only the handles it made, so they are its own port objects.
RtMidiInPort* Own(MidiInHandle port) {
  return static_cast<RtMidiInPort*>(port);
}
RtMidiOutPort* Own(MidiOutHandle port) {
  return static_cast<RtMidiOutPort*>(port);
}

template <typename Port, typename Handle>
bool Contains(const std::vector<std::unique_ptr<Port>>& ports, const Handle* port) {
  return std::any_of(ports.begin(), ports.end(), [&](const auto& p) { return p.get() == port; });
}

template <typename Port, typename Handle>
std::unique_ptr<Port> Take(std::vector<std::unique_ptr<Port>>& ports, const Handle* port) {
  auto it =
      std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return p.get() == port; });
  if (it == ports.end()) return nullptr;
  std::unique_ptr<Port> taken = std::move(*it);
  ports.erase(it);
  return taken;
}

class RtMidiDriver final : public IMidiDriver {
 public:
  explicit RtMidiDriver(RtMidiApiChoice choice) : choice_(choice) {}

  ~RtMidiDriver() override {
    std::vector<std::unique_ptr<RtMidiInPort>> inputs;
    std::vector<std::unique_ptr<RtMidiOutPort>> outputs;
    {
      std::lock_guard lock(portsMutex_);
      inputs.swap(inputs_);
      outputs.swap(outputs_);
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
    try {
      const std::optional<SelectedApi> api = Api();
      if (!api || id >= Count(Direction::kInput)) return kBadDeviceId;
      auto opened = std::make_unique<RtMidiInPort>(api->api, kClientName, callback, instance);
      opened->Input().openPort(id, kInputPortName);
      if (!opened->Input().isPortOpen()) return kNoDriver;
      std::lock_guard lock(portsMutex_);
      *port = opened.get();
      inputs_.push_back(std::move(opened));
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
    return Own(port)->Unprepare(header);
  }

  MidiResult AddInputBuffer(MidiInHandle port, MidiHeader* header) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->AddBuffer(header);
  }

  MidiResult StartInput(MidiInHandle port) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Start();
  }

  MidiResult StopInput(MidiInHandle port) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Stop();
  }

  MidiResult ResetInput(MidiInHandle port) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Reset();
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
    try {
      closed->Shutdown();
      if (closed->OnCallbackThread()) {
        // RtMidi's thread cannot close its own input; the next call from outside does.
        std::lock_guard lock(portsMutex_);
        closedInputs_.push_back(std::move(closed));
      }
      closed.reset();
    } catch (...) {
      return kError;
    }
    return kNoError;
  }

  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, MidiOutProc callback,
                        void* instance) override {
    if (port == nullptr || callback == nullptr) return kInvalidParameter;
    *port = nullptr;
    ReapClosed();
    try {
      const std::optional<SelectedApi> api = Api();
      if (!api || id >= Count(Direction::kOutput)) return kBadDeviceId;
      auto out = std::make_unique<RtMidiOut>(api->api, kClientName);
      out->setErrorCallback(&IgnoreRtMidiError);
      out->openPort(id, kOutputPortName);
      if (!out->isPortOpen()) return kNoDriver;
      auto opened = std::make_unique<RtMidiOutPort>(std::move(out), callback, instance);
      std::lock_guard lock(portsMutex_);
      *port = opened.get();
      outputs_.push_back(std::move(opened));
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
    return Own(port)->Unprepare(header);
  }

  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Send(header);
  }

  MidiResult ResetOutput(MidiOutHandle port) override {
    if (!IsOpen(port)) return kInvalidHandle;
    return Own(port)->Reset();
  }

  MidiResult CloseOutput(MidiOutHandle port) override {
    std::unique_ptr<RtMidiOutPort> closed;
    {
      std::lock_guard lock(portsMutex_);
      closed = Take(outputs_, port);
    }
    if (!closed) return kInvalidHandle;
    try {
      closed->Shutdown();
      if (closed->OnSenderThread()) {
        // The sender thread cannot join itself; the next call from outside ends it.
        std::lock_guard lock(portsMutex_);
        closedOutputs_.push_back(std::move(closed));
      }
      closed.reset();
    } catch (...) {
      return kError;
    }
    return kNoError;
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
    return port != nullptr && Contains(inputs_, port);
  }

  bool IsOpen(const MidiOutPort* port) {
    std::lock_guard lock(portsMutex_);
    return port != nullptr && Contains(outputs_, port);
  }

  // Ports closed from their own callback thread, destroyed here on a caller's thread.
  void ReapClosed() {
    std::vector<std::unique_ptr<RtMidiInPort>> inputs;
    std::vector<std::unique_ptr<RtMidiOutPort>> outputs;
    {
      std::lock_guard lock(portsMutex_);
      auto inputsHere =
          std::stable_partition(closedInputs_.begin(), closedInputs_.end(),
                                [](const auto& port) { return port->OnCallbackThread(); });
      std::move(inputsHere, closedInputs_.end(), std::back_inserter(inputs));
      closedInputs_.erase(inputsHere, closedInputs_.end());
      auto outputsHere =
          std::stable_partition(closedOutputs_.begin(), closedOutputs_.end(),
                                [](const auto& port) { return port->OnSenderThread(); });
      std::move(outputsHere, closedOutputs_.end(), std::back_inserter(outputs));
      closedOutputs_.erase(outputsHere, closedOutputs_.end());
    }
  }

  // The API in use; once one serves, the driver stays with it.
  std::optional<SelectedApi> Api() {
    std::lock_guard lock(listMutex_);
    if (!api_) api_ = SelectApi(choice_);
    return api_;
  }

  // The RtMidi objects that list the ports, made once the API serves.
  bool EnsureListers() {
    if (listIn_ && listOut_) return true;
    if (!api_) api_ = SelectApi(choice_);
    if (!api_) return false;
    auto in = std::make_unique<RtMidiIn>(api_->api, kListClientName);
    in->setErrorCallback(&IgnoreRtMidiError);
    auto out = std::make_unique<RtMidiOut>(api_->api, kListClientName);
    out->setErrorCallback(&IgnoreRtMidiError);
    listIn_ = std::move(in);
    listOut_ = std::move(out);
    return true;
  }

  RtMidi& Lister(Direction direction) {
    if (direction == Direction::kInput) return *listIn_;
    return *listOut_;
  }

  uint32_t Count(Direction direction) {
    std::lock_guard lock(listMutex_);
    try {
      if (!EnsureListers()) return 0;
      return Lister(direction).getPortCount();
    } catch (...) {
      return 0;
    }
  }

  MidiResult Name(Direction direction, uint32_t id, std::wstring& name) {
    name.clear();
    std::lock_guard lock(listMutex_);
    try {
      if (!EnsureListers()) return kBadDeviceId;
      RtMidi& lister = Lister(direction);
      if (id >= lister.getPortCount()) return kBadDeviceId;
      const std::string full = lister.getPortName(id);
      // RtMidi reports a port that vanished meanwhile with an empty name.
      if (full.empty()) return kBadDeviceId;
      name = DevicePortName(api_->naming, full);
      return kNoError;
    } catch (...) {
      name.clear();
      return kError;
    }
  }

  const RtMidiApiChoice choice_;

  std::mutex listMutex_;
  std::optional<SelectedApi> api_;
  std::unique_ptr<RtMidiIn> listIn_;
  std::unique_ptr<RtMidiOut> listOut_;

  std::mutex portsMutex_;
  std::vector<std::unique_ptr<RtMidiInPort>> inputs_;
  std::vector<std::unique_ptr<RtMidiOutPort>> outputs_;
  std::vector<std::unique_ptr<RtMidiInPort>> closedInputs_;
  std::vector<std::unique_ptr<RtMidiOutPort>> closedOutputs_;
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateRtMidiDriver(RtMidiApiChoice api) {
  return std::make_shared<RtMidiDriver>(api);
}

bool RtMidiAvailable() {
  return true;
}

}  // namespace orsa::platform::midi
