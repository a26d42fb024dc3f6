#include "platform/midi/jack/JackDriver.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/common/PortListing.h"
#include "platform/midi/common/WholeMessageDriver.h"
#include "platform/midi/jack/BridgedPortName.h"
#include "platform/midi/jack/JackClient.h"
#include "platform/midi/jack/JackPorts.h"
#include "platform/midi/jack/JackUnitKey.h"

namespace orsa::platform::midi {
namespace {

// Inputs and outputs are on clients of their own: a client's cycle reads its inputs before it
// writes its outputs, so on one client an answer read in a cycle could be followed by the next
// message only a cycle later. With two, JACK runs the sending client before the device and the
// receiving one after it, and a request and its answer pass within one cycle.
constexpr const char* kReceiveClientName = "orsa-updater-in";
constexpr const char* kSendClientName = "orsa-updater-out";
constexpr const char* kProbeClientName = "orsa-probe";
constexpr const char* kInputPortName = "in";
constexpr const char* kOutputPortName = "out";

class JackDriver final : public WholeMessageDriver<JackInPort, JackOutPort, std::string> {
 public:
  explicit JackDriver(std::shared_ptr<AnswerWatch> watch) : watch_(std::move(watch)) {}
  ~JackDriver() override { ReleaseAll(); }

  MidiResult OpenInput(MidiInHandle* port, uint32_t id, MidiInProc callback,
                       void* instance) override {
    if (port == nullptr || callback == nullptr) return kInvalidParameter;
    *port = nullptr;
    ReapClosed();
    const std::optional<std::string> chosen = Listed(Direction::kInput, id);
    if (!chosen) return kBadDeviceId;
    const std::shared_ptr<JackClient> client = Clients().receive;
    if (!client) return kNoDriver;
    jack_port_t* own = client->Register(kInputPortName, JackPortIsInput);
    if (own == nullptr) return kNoMemory;
    auto opened = std::make_unique<JackInPort>(client, own, callback, instance);
    if (!opened->Attached()) return kNoMemory;
    // Open means connected: what the device sends from now on arrives.
    if (!client->Connect(own, *chosen, false) || !client->WaitConnected(own)) return kNoDriver;
    *port = Add(std::move(opened));
    return kNoError;
  }

  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, MidiOutProc callback,
                        void* instance) override {
    if (port == nullptr || callback == nullptr) return kInvalidParameter;
    *port = nullptr;
    ReapClosed();
    const std::optional<std::string> chosen = Listed(Direction::kOutput, id);
    if (!chosen) return kBadDeviceId;
    const std::shared_ptr<JackClient> client = Clients().send;
    if (!client) return kNoDriver;
    jack_port_t* own = client->Register(kOutputPortName, JackPortIsOutput);
    if (own == nullptr) return kNoMemory;
    auto opened = std::make_unique<JackOutPort>(client, own, *chosen, callback, instance);
    if (!opened->Attached()) return kNoMemory;
    if (!client->Connect(own, *chosen, true) || !client->WaitConnected(own)) return kNoDriver;
    *port = Add(std::move(opened));
    return kNoError;
  }

  void CloseForExit() override {
    ClientPair clients;
    {
      std::lock_guard lock(clientMutex_);
      closedForExit_ = true;
      clients = clients_;
    }
    for (const auto& client : {clients.receive, clients.send}) {
      if (client) client->Close();
    }
  }

 private:
  struct ClientPair {
    std::shared_ptr<JackClient> receive;
    std::shared_ptr<JackClient> send;
    bool Alive() const { return receive && send && receive->Alive() && send->Alive(); }
  };

  // The clients, opened at first use and again after their server went away; both or none.
  // Opening may block in JACK, so no lock is held meanwhile.
  ClientPair Clients() {
    {
      std::lock_guard lock(clientMutex_);
      if (closedForExit_) return {};
      if (clients_.Alive()) return clients_;
      // Clients whose server went away live on only in the ports still open on them.
      clients_ = {};
    }
    ClientPair opened{JackClient::Open(kReceiveClientName, watch_),
                      JackClient::Open(kSendClientName, watch_)};
    std::lock_guard lock(clientMutex_);
    if (!closedForExit_ && !clients_.Alive() && opened.Alive()) clients_ = opened;
    if (clients_.receive != opened.receive) {
      for (const auto& client : {opened.receive, opened.send}) {
        if (client) client->Close();
      }
    }
    return clients_;
  }

  std::vector<ListedPort<std::string>> List(Direction direction) override {
    const ClientPair clients = Clients();
    // Ports we read from are other clients' outputs, and the other way round; those of both our
    // clients are left out.
    std::vector<ListedPort<std::string>> listed;
    if (clients.Alive()) {
      listed = clients.receive->List(
          direction == Direction::kInput ? JackPortIsOutput : JackPortIsInput, *clients.send);
    }
    // Only the name shown changes; the port is still opened by its full JACK name.
    for (ListedPort<std::string>& port : listed) {
      port.name = BridgedPortName(port.name, direction);
      port.unit = JackUnitKey(port.fullName, port.name);
    }
    return listed;
  }

  const std::shared_ptr<AnswerWatch> watch_;
  std::mutex clientMutex_;
  ClientPair clients_;
  bool closedForExit_ = false;
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateJackDriver(std::shared_ptr<AnswerWatch> watch) {
  return std::make_shared<JackDriver>(std::move(watch));
}

bool JackServerRunning(AnswerWatch* watch) {
  JackClient::SilenceLibrary();
  const AnswerWatch::Call call = AnswerWatch::Enter(watch);
  jack_status_t status{};
  jack_client_t* client = jack_client_open(kProbeClientName, JackNoStartServer, &status);
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
}

}  // namespace orsa::platform::midi
