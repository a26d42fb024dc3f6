#pragma once
// A device's ALSA port as a bridge (PipeWire's JACK layer, a2jmidid) shows it on JACK: one client
// holding both directions, each port named after the ALSA port and the direction.
//
// Active, since JACK connects only ports of active clients, and with a process callback: the cycle
// of a client connected to ours waits for it to run.

#include <jack/jack.h>

#include <string>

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
              jack_activate(client_) == 0;
  }
  ~BridgeClient() {
    if (client_ != nullptr) jack_client_close(client_);
  }
  BridgeClient(const BridgeClient&) = delete;
  BridgeClient& operator=(const BridgeClient&) = delete;

  bool Ready() const { return active_ && capture_ != nullptr && playback_ != nullptr; }
  bool CaptureConnected() const { return jack_port_connected(capture_) == 1; }
  bool PlaybackConnected() const { return jack_port_connected(playback_) == 1; }

 private:
  static int OnProcess(jack_nframes_t, void*) { return 0; }

  jack_client_t* client_;
  jack_port_t* capture_ = nullptr;
  jack_port_t* playback_ = nullptr;
  bool active_ = false;
};

}  // namespace orsa::testing
