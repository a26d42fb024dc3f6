#include "platform/midi/jack/JackClient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string_view>
#include <thread>

namespace orsa::platform::midi {
namespace {

// Enough names for every port a driver ever holds open at once.
constexpr int kMaxPortsOfOneName = 64;
// A connection made reaches the server's graph within a few cycles, unless the server is waiting
// for a slow client meanwhile (each cycle, up to its client time-out: 5 s unless set otherwise),
// as on a busy machine; a server that takes longer than this has stalled.
constexpr auto kConnectionWait = std::chrono::seconds(10);
constexpr auto kConnectionPoll = std::chrono::microseconds(200);
// A cycle of the callback lasts microseconds: it only copies bytes.
constexpr auto kCycleEndPoll = std::chrono::microseconds(50);

// The library prints every failed attempt to reach a server; a search repeats them every few
// seconds while none runs, and the driver reports failures through its results instead.
void Silent(const char*) {}

// A name list from JACK, freed with JACK's own allocator.
struct PortNames {
  const char** names;
  ~PortNames() {
    if (names != nullptr) jack_free(names);
  }
};

}  // namespace

void JackClient::SilenceLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function(&Silent);
    jack_set_info_function(&Silent);
  });
}

std::shared_ptr<JackClient> JackClient::Open(const std::string& name,
                                             std::shared_ptr<AnswerWatch> watch) {
  SilenceLibrary();
  jack_status_t status{};
  jack_client_t* client = nullptr;
  {
    const AnswerWatch::Call call = AnswerWatch::Enter(watch.get());
    client = jack_client_open(name.c_str(), JackNoStartServer, &status);
  }
  if (client == nullptr) return nullptr;
  std::shared_ptr<JackClient> opened(new JackClient(client, std::move(watch)));
  jack_set_process_callback(client, &JackClient::OnProcess, opened.get());
  jack_on_shutdown(client, &JackClient::OnShutdown, opened.get());
  return opened;
}

JackClient::JackClient(jack_client_t* client, std::shared_ptr<AnswerWatch> watch)
    : client_(client),
      watch_(std::move(watch)),
      prefix_(std::string(jack_get_client_name(client)) + ":") {}

JackClient::~JackClient() {
  Close();
}

void JackClient::Close() {
  std::unique_lock lock(use_);
  if (client_ == nullptr) return;
  alive_.store(false, std::memory_order_release);
  // Closing deactivates first, which waits for the cycle in progress: after it no callback runs.
  const AnswerWatch::Call call = Watched();
  jack_client_close(client_);
  client_ = nullptr;
}

std::vector<ListedPort<std::string>> JackClient::List(unsigned long flags,
                                                      const JackClient& sibling) {
  std::vector<ListedPort<std::string>> listed;
  std::shared_lock lock(use_);
  if (client_ == nullptr || !Alive()) return listed;
  const AnswerWatch::Call call = Watched();
  const PortNames ports{jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)};
  if (ports.names == nullptr) return listed;
  for (const char** name = ports.names; *name != nullptr; ++name) {
    jack_port_t* port = jack_port_by_name(client_, *name);
    // Gone since the list was made, or one of ours.
    if (port == nullptr || jack_port_is_mine(client_, port)) continue;
    if (std::string_view(*name).starts_with(sibling.Prefix())) continue;
    listed.push_back({*name, jack_port_short_name(port), *name, {}});
  }
  return listed;
}

jack_port_t* JackClient::Register(const std::string& baseName, unsigned long flags) {
  std::shared_lock lock(use_);
  if (client_ == nullptr || !Alive()) return nullptr;
  const AnswerWatch::Call call = Watched();
  // JACK refuses a name already taken in this client; the next one is tried then.
  for (int n = 1; n <= kMaxPortsOfOneName; ++n) {
    const std::string name = n == 1 ? baseName : baseName + "-" + std::to_string(n);
    jack_port_t* port = jack_port_register(client_, name.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
    if (port != nullptr) return port;
  }
  return nullptr;
}

void JackClient::Unregister(jack_port_t* port) {
  std::shared_lock lock(use_);
  if (client_ == nullptr || port == nullptr || !Alive()) return;
  const AnswerWatch::Call call = Watched();
  jack_port_unregister(client_, port);
}

bool JackClient::WaitConnected(jack_port_t* ours) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectionWait;
  for (;;) {
    {
      std::shared_lock lock(use_);
      if (client_ == nullptr || ours == nullptr || !Alive()) return false;
      if (jack_port_connected(ours) > 0) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kConnectionPoll);
  }
}

bool JackClient::Has(const std::string& fullName) {
  std::shared_lock lock(use_);
  if (client_ == nullptr || !Alive()) return false;
  return jack_port_by_name(client_, fullName.c_str()) != nullptr;
}

bool JackClient::Connect(jack_port_t* ours, const std::string& theirs, bool oursIsSource) {
  std::shared_lock lock(use_);
  if (client_ == nullptr || ours == nullptr || !Alive()) return false;
  const AnswerWatch::Call call = Watched();
  const char* own = jack_port_name(ours);
  const int result = oursIsSource ? jack_connect(client_, own, theirs.c_str())
                                  : jack_connect(client_, theirs.c_str(), own);
  return result == 0 || result == EEXIST;
}

bool JackClient::Attach(JackEndpoint* endpoint) {
  std::lock_guard lock(attach_);
  auto free = std::find_if(endpoints_.begin(), endpoints_.end(),
                           [](const auto& slot) { return slot.load() == nullptr; });
  if (free == endpoints_.end()) return false;
  free->store(endpoint);
  if (attached_++ > 0) return true;
  std::shared_lock use(use_);
  const AnswerWatch::Call call = Watched();
  if (client_ != nullptr && Alive()) jack_activate(client_);
  return true;
}

void JackClient::Detach(JackEndpoint* endpoint) {
  std::lock_guard lock(attach_);
  auto slot = std::find_if(endpoints_.begin(), endpoints_.end(),
                           [&](const auto& served) { return served.load() == endpoint; });
  if (slot == endpoints_.end()) return;
  slot->store(nullptr);
  if (--attached_ > 0) {
    AwaitCycleEnd();
    return;
  }
  // Waits for the cycle in progress; the process callback never waits for this thread.
  std::shared_lock use(use_);
  if (client_ != nullptr && Alive()) {
    const AnswerWatch::Call call = Watched();
    jack_deactivate(client_);
  } else {
    AwaitCycleEnd();
  }
}

void JackClient::AwaitCycleEnd() const {
  // A cycle that loaded the endpoint marked itself before, and counts itself done after it.
  const uint64_t seen = cycles_.load();
  while (inCycle_.load() && cycles_.load() == seen) std::this_thread::sleep_for(kCycleEndPoll);
}

int JackClient::OnProcess(jack_nframes_t frames, void* self) {
  auto& client = *static_cast<JackClient*>(self);
  client.inCycle_.store(true);
  for (const auto& slot : client.endpoints_) {
    if (JackEndpoint* endpoint = slot.load()) endpoint->Process(frames);
  }
  client.cycles_.fetch_add(1);
  client.inCycle_.store(false);
  return 0;
}

void JackClient::OnShutdown(void* self) {
  static_cast<JackClient*>(self)->alive_.store(false, std::memory_order_release);
}

}  // namespace orsa::platform::midi
