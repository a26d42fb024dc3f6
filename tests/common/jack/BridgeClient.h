#pragma once
// A device's ALSA port as a bridge (PipeWire's JACK layer, a2jmidid) shows it on JACK: one client
// holding both directions, each port named after the ALSA port and the direction.
//
// Active, since JACK connects only ports of active clients, and with a process callback: the cycle
// of a client connected to ours waits for it to run.

#include <jack/jack.h>

#include <chrono>
#include <string>
#include <thread>

namespace orsa::testing {

class BridgeClient {
 public:
  // `capture`: the port we read (a JACK output); `playback`: the port we write (a JACK input).
  BridgeClient(const std::string& clientName, const std::string& capture,
               const std::string& playback)
      : client_(jack_client_open(clientName.c_str(), JackNoStartServer, nullptr)) {
    if (client_ == nullptr) return;
    capture_ =
        jack_port_register(client_, capture.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    playback_ =
        jack_port_register(client_, playback.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    active_ = jack_set_process_callback(client_, &BridgeClient::OnProcess, nullptr) == 0 &&
              jack_activate(client_) == 0 && Listed(capture_) && Listed(playback_);
  }
  ~BridgeClient() {
    if (client_ != nullptr) jack_client_close(client_);
  }
  BridgeClient(const BridgeClient&) = delete;
  BridgeClient& operator=(const BridgeClient&) = delete;

  bool Ready() const { return active_ && capture_ != nullptr && playback_ != nullptr; }
  // Whether the port has one connection; a connection just made shows a cycle later.
  bool CaptureConnected() const { return ConnectedOnce(capture_); }
  bool PlaybackConnected() const { return ConnectedOnce(playback_); }

 private:
  static int OnProcess(jack_nframes_t, void*) { return 0; }

  // A change of the server's graph (a port registered, a connection made) shows from its next
  // cycle on; this waits for many cycles at any rate the suite runs its servers with.
  template <typename Condition>
  static bool Within(Condition condition) {
    constexpr auto kGraphChange = std::chrono::milliseconds(500);
    constexpr auto kPoll = std::chrono::milliseconds(1);
    const auto deadline = std::chrono::steady_clock::now() + kGraphChange;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kPoll);
    }
    return true;
  }

  static bool ConnectedOnce(jack_port_t* port) {
    return Within([&] { return jack_port_connected(port) == 1; });
  }

  // Whether other clients' listings have the port, as a device's ports are there before the
  // updater looks.
  bool Listed(jack_port_t* port) const {
    if (port == nullptr) return false;
    const std::string name = jack_port_name(port);
    return Within([&] {
      const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, 0);
      bool found = false;
      for (const char** p = ports; p != nullptr && *p != nullptr; ++p) found |= name == *p;
      if (ports != nullptr) jack_free(ports);
      return found;
    });
  }

  jack_client_t* client_;
  jack_port_t* capture_ = nullptr;
  jack_port_t* playback_ = nullptr;
  bool active_ = false;
};

}  // namespace orsa::testing
