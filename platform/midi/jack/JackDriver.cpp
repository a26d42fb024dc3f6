#include "platform/midi/jack/JackDriver.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/common/Utf8Name.h"
#include "platform/midi/jack/JackClient.h"
#include "platform/midi/jack/JackPorts.h"

namespace orsa::platform::midi {
namespace {

constexpr const char* kClientName = "orsa-updater";
constexpr const char* kProbeClientName = "orsa-probe";
constexpr const char* kInputPortName = "in";
constexpr const char* kOutputPortName = "out";

JackInPort* Own(MidiInHandle port) {
  return static_cast<JackInPort*>(port);
}
JackOutPort* Own(MidiOutHandle port) {
  return static_cast<JackOutPort*>(port);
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

class JackDriver final : public IMidiDriver {
 public:
  ~JackDriver() override {
    std::vector<std::unique_ptr<JackInPort>> inputs;
    std::vector<std::unique_ptr<JackOutPort>> outputs;
    {
      std::lock_guard lock(portsMutex_);
      inputs.swap(inputs_);
      outputs.swap(outputs_);
      std::move(closedInputs_.begin(), closedInputs_.end(), std::back_inserter(inputs));
      std::move(closedOutputs_.begin(), closedOutputs_.end(), std::back_inserter(outputs));
      closedInputs_.clear();
      closedOutputs_.clear();
    }
    inputs.clear();
    outputs.clear();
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
    std::string chosen;
    if (!Listed(Direction::kInput, id, chosen)) return kBadDeviceId;
    const std::shared_ptr<JackClient> client = Client();
    if (!client) return kNoDriver;
    jack_port_t* own = client->Register(kInputPortName, JackPortIsInput);
    if (own == nullptr) return kNoMemory;
    auto opened = std::make_unique<JackInPort>(client, own, callback, instance);
    if (!client->Connect(own, chosen, false)) return kNoDriver;
    std::lock_guard lock(portsMutex_);
    *port = opened.get();
    inputs_.push_back(std::move(opened));
    return kNoError;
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
    std::unique_ptr<JackInPort> closed;
    {
      std::lock_guard lock(portsMutex_);
      closed = Take(inputs_, port);
    }
    if (!closed) return kInvalidHandle;
    closed->Messages().Shutdown();
    if (JackClient::OnProcessThread()) {
      // The cycle that delivers cannot take its own port out of the cycle; the next call from
      // another thread does.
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
    std::string chosen;
    if (!Listed(Direction::kOutput, id, chosen)) return kBadDeviceId;
    const std::shared_ptr<JackClient> client = Client();
    if (!client) return kNoDriver;
    jack_port_t* own = client->Register(kOutputPortName, JackPortIsOutput);
    if (own == nullptr) return kNoMemory;
    auto opened = std::make_unique<JackOutPort>(client, own, callback, instance);
    if (!client->Connect(own, chosen, true)) return kNoDriver;
    std::lock_guard lock(portsMutex_);
    *port = opened.get();
    outputs_.push_back(std::move(opened));
    return kNoError;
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
    std::unique_ptr<JackOutPort> closed;
    {
      std::lock_guard lock(portsMutex_);
      closed = Take(outputs_, port);
    }
    if (!closed) return kInvalidHandle;
    closed->Sender().Shutdown();
    if (closed->Sender().OnSenderThread() || JackClient::OnProcessThread()) {
      // The sender thread cannot join itself; the next call from another thread ends it.
      std::lock_guard lock(portsMutex_);
      closedOutputs_.push_back(std::move(closed));
    }
    return kNoError;
  }

  void CloseForExit() override {
    std::shared_ptr<JackClient> client;
    {
      std::lock_guard lock(clientMutex_);
      closedForExit_ = true;
      client = client_;
    }
    if (client) client->Close();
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

  // Ports closed from the process or sender thread, released here on a caller's thread.
  void ReapClosed() {
    if (JackClient::OnProcessThread()) return;
    std::vector<std::unique_ptr<JackInPort>> inputs;
    std::vector<std::unique_ptr<JackOutPort>> outputs;
    {
      std::lock_guard lock(portsMutex_);
      inputs.swap(closedInputs_);
      auto here = std::stable_partition(closedOutputs_.begin(), closedOutputs_.end(),
                                        [](const auto& p) { return p->Sender().OnSenderThread(); });
      std::move(here, closedOutputs_.end(), std::back_inserter(outputs));
      closedOutputs_.erase(here, closedOutputs_.end());
    }
  }

  // The client, opened at first use and again after its server went away. Opening may block in
  // JACK, so no lock is held meanwhile.
  std::shared_ptr<JackClient> Client() {
    {
      std::lock_guard lock(clientMutex_);
      if (closedForExit_) return nullptr;
      if (client_ && client_->Alive()) return client_;
      // A client whose server went away lives on only in the ports still open on it.
      client_.reset();
    }
    std::shared_ptr<JackClient> opened = JackClient::Open(kClientName);
    std::lock_guard lock(clientMutex_);
    if (closedForExit_) {
      if (opened) opened->Close();
      return nullptr;
    }
    if (client_ && client_->Alive()) {
      if (opened) opened->Close();
      return client_;
    }
    client_ = opened;
    return client_;
  }

  uint32_t Count(Direction direction) {
    const std::shared_ptr<JackClient> client = Client();
    // Ports we read from are other clients' outputs, and the other way round.
    std::vector<JackListedPort> listed;
    if (client) {
      listed = client->List(direction == Direction::kInput ? JackPortIsOutput : JackPortIsInput);
    }
    std::lock_guard lock(listMutex_);
    std::vector<JackListedPort>& snapshot = Snapshot(direction);
    snapshot = std::move(listed);
    return static_cast<uint32_t>(snapshot.size());
  }

  MidiResult Name(Direction direction, uint32_t id, std::wstring& name) {
    name.clear();
    std::lock_guard lock(listMutex_);
    const std::vector<JackListedPort>& snapshot = Snapshot(direction);
    if (id >= snapshot.size()) return kBadDeviceId;
    name = WideFromUtf8(snapshot[id].shortName);
    return kNoError;
  }

  bool Listed(Direction direction, uint32_t id, std::string& fullName) {
    std::lock_guard lock(listMutex_);
    const std::vector<JackListedPort>& snapshot = Snapshot(direction);
    if (id >= snapshot.size()) return false;
    fullName = snapshot[id].fullName;
    return true;
  }

  std::vector<JackListedPort>& Snapshot(Direction direction) {
    return direction == Direction::kInput ? listedInputs_ : listedOutputs_;
  }

  std::mutex clientMutex_;
  std::shared_ptr<JackClient> client_;
  bool closedForExit_ = false;

  // The last listing of each direction; ids given to the caller index these.
  std::mutex listMutex_;
  std::vector<JackListedPort> listedInputs_;
  std::vector<JackListedPort> listedOutputs_;

  std::mutex portsMutex_;
  std::vector<std::unique_ptr<JackInPort>> inputs_;
  std::vector<std::unique_ptr<JackOutPort>> outputs_;
  std::vector<std::unique_ptr<JackInPort>> closedInputs_;
  std::vector<std::unique_ptr<JackOutPort>> closedOutputs_;
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateJackDriver() {
  return std::make_shared<JackDriver>();
}

bool JackServerRunning() {
  JackClient::SilenceLibrary();
  jack_status_t status{};
  jack_client_t* client = jack_client_open(kProbeClientName, JackNoStartServer, &status);
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
}

}  // namespace orsa::platform::midi
