#include "platform/midi/jack/JackDriver.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/common/PortListing.h"
#include "platform/midi/common/WholeMessageDriver.h"
#include "platform/midi/jack/JackClient.h"
#include "platform/midi/jack/JackPorts.h"

namespace orsa::platform::midi {
namespace {

constexpr const char* kClientName = "orsa-updater";
constexpr const char* kProbeClientName = "orsa-probe";
constexpr const char* kInputPortName = "in";
constexpr const char* kOutputPortName = "out";

class JackDriver final : public WholeMessageDriver<JackInPort, JackOutPort> {
 public:
  ~JackDriver() override { ReleaseAll(); }

  uint32_t InputCount() override { return Count(Direction::kInput); }
  uint32_t OutputCount() override { return Count(Direction::kOutput); }
  MidiResult InputName(uint32_t id, std::wstring& name) override {
    return listing_.Name(Direction::kInput, id, name);
  }
  MidiResult OutputName(uint32_t id, std::wstring& name) override {
    return listing_.Name(Direction::kOutput, id, name);
  }

  MidiResult OpenInput(MidiInHandle* port, uint32_t id, MidiInProc callback,
                       void* instance) override {
    if (port == nullptr || callback == nullptr) return kInvalidParameter;
    *port = nullptr;
    ReapClosed();
    const std::optional<std::string> chosen = listing_.Find(Direction::kInput, id);
    if (!chosen) return kBadDeviceId;
    const std::shared_ptr<JackClient> client = Client();
    if (!client) return kNoDriver;
    jack_port_t* own = client->Register(kInputPortName, JackPortIsInput);
    if (own == nullptr) return kNoMemory;
    auto opened = std::make_unique<JackInPort>(client, own, callback, instance);
    if (!client->Connect(own, *chosen, false)) return kNoDriver;
    *port = Add(std::move(opened));
    return kNoError;
  }

  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, MidiOutProc callback,
                        void* instance) override {
    if (port == nullptr || callback == nullptr) return kInvalidParameter;
    *port = nullptr;
    ReapClosed();
    const std::optional<std::string> chosen = listing_.Find(Direction::kOutput, id);
    if (!chosen) return kBadDeviceId;
    const std::shared_ptr<JackClient> client = Client();
    if (!client) return kNoDriver;
    jack_port_t* own = client->Register(kOutputPortName, JackPortIsOutput);
    if (own == nullptr) return kNoMemory;
    auto opened = std::make_unique<JackOutPort>(client, own, callback, instance);
    if (!client->Connect(own, *chosen, true)) return kNoDriver;
    *port = Add(std::move(opened));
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
  // The cycle cannot take a port out of itself, nor the sender thread end itself; another
  // thread's next call releases such a port.
  bool MustDeferClose(JackInPort& port) override {
    return JackClient::OnProcessThread() || port.Messages().OnCallbackThread();
  }
  bool MustDeferClose(JackOutPort& port) override {
    return JackClient::OnProcessThread() || port.Sender().OnSenderThread();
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
    std::vector<ListedPort<std::string>> listed;
    if (client) {
      listed = client->List(direction == Direction::kInput ? JackPortIsOutput : JackPortIsInput);
    }
    return listing_.Replace(direction, std::move(listed));
  }

  std::mutex clientMutex_;
  std::shared_ptr<JackClient> client_;
  bool closedForExit_ = false;

  PortListing<std::string> listing_;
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
