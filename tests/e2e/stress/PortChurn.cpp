// orsa-port-churn: another program on the JACK server that keeps registering and removing MIDI
// ports of both directions at random moments, and now and then opens and closes a whole extra
// client, until SIGTERM or SIGINT. The server reuses freed port slots, so the device's ports and
// the updater's own keep changing places in every port list.
//
//   orsa-port-churn SEED
//
// Prints "port-churn: ready" once its first ports exist and, when stopped, what it did. Ends
// with status 1 when the server refused anything.

#include <jack/jack.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr char kClientName[] = "port-churn";
constexpr char kExtraClientName[] = "port-churn-extra";
// Registered before the device appears, so that some slots below the device's can be freed.
constexpr int kInitialPorts = 4;
// Adding gets likelier the fewer ports there are: about half of this many stay registered.
constexpr int kMaxPorts = 16;
constexpr int kMaxExtraPorts = 3;
constexpr int kMaxPauseMs = 200;  // between two actions, uniformly from 0
// Per hundred actions; the others add or remove a port.
constexpr int kExtraClientPercent = 5;

struct Counts {
  int registered = 0;
  int removed = 0;
  int extraClients = 0;
  int refused = 0;
};

class Churn {
 public:
  Churn(jack_client_t* client, uint64_t seed) : client_(client), random_(seed) {}
  ~Churn() {
    if (extra_ != nullptr) jack_client_close(extra_);
  }
  Churn(const Churn&) = delete;
  Churn& operator=(const Churn&) = delete;

  void AddPort() { AddPortTo(client_, ports_); }

  void Act() {
    const int roll = Uniform(0, 99);
    if (roll < kExtraClientPercent) {
      ToggleExtraClient();
    } else if (static_cast<size_t>(Uniform(0, kMaxPorts)) >= ports_.size()) {
      AddPort();
    } else {
      RemovePort();
    }
  }

  int PauseMs() { return Uniform(0, kMaxPauseMs); }
  const Counts& Done() const { return counts_; }

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void AddPortTo(jack_client_t* client, std::vector<jack_port_t*>& ports) {
    const unsigned long direction = Uniform(0, 1) == 0 ? JackPortIsInput : JackPortIsOutput;
    const std::string name = "churn-" + std::to_string(++names_);
    jack_port_t* port =
        jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, direction, 0);
    if (port == nullptr) {
      ++counts_.refused;
      return;
    }
    ports.push_back(port);
    ++counts_.registered;
  }

  void RemovePort() {
    const auto index = static_cast<size_t>(Uniform(0, static_cast<int>(ports_.size()) - 1));
    if (jack_port_unregister(client_, ports_[index]) != 0) ++counts_.refused;
    ports_.erase(ports_.begin() + static_cast<std::ptrdiff_t>(index));
    ++counts_.removed;
  }

  // Closing a client takes all its ports away at once.
  void ToggleExtraClient() {
    if (extra_ != nullptr) {
      if (jack_client_close(extra_) != 0) ++counts_.refused;
      extra_ = nullptr;
      return;
    }
    extra_ = jack_client_open(kExtraClientName, JackNoStartServer, nullptr);
    if (extra_ == nullptr || jack_activate(extra_) != 0) {
      ++counts_.refused;
      return;
    }
    ++counts_.extraClients;
    std::vector<jack_port_t*> extraPorts;
    for (int i = Uniform(1, kMaxExtraPorts); i > 0; --i) AddPortTo(extra_, extraPorts);
  }

  jack_client_t* client_;
  jack_client_t* extra_ = nullptr;
  std::mt19937_64 random_;
  std::vector<jack_port_t*> ports_;
  int names_ = 0;
  Counts counts_;
};

// Waits `ms` milliseconds; true when a stop signal came meanwhile.
bool StopWithin(const sigset_t& stopSignals, int ms) {
  const timespec pause{ms / 1000, (ms % 1000) * 1'000'000L};
  return sigtimedwait(&stopSignals, nullptr, &pause) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED\n", argv[0]);
    return 2;
  }
  const uint64_t seed = std::strtoull(argv[1], nullptr, 10);

  // Blocked before the JACK client starts its threads, so that they inherit the mask and only
  // the waits below take the signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  jack_client_t* client = jack_client_open(kClientName, JackNoStartServer, nullptr);
  if (client == nullptr || jack_activate(client) != 0) {
    std::fprintf(stderr, "port-churn: no JACK server\n");
    return 1;
  }
  Counts counts;
  {
    Churn churn(client, seed);
    for (int i = 0; i < kInitialPorts; ++i) churn.AddPort();
    std::printf("port-churn: ready\n");
    std::fflush(stdout);
    while (!StopWithin(stopSignals, churn.PauseMs())) churn.Act();
    counts = churn.Done();
  }
  jack_client_close(client);
  std::printf("port-churn: %d ports registered, %d removed, %d extra clients, %d refused\n",
              counts.registered, counts.removed, counts.extraClients, counts.refused);
  return counts.refused == 0 ? 0 : 1;
}
