#include "platform/midi/rtmidi/ApiSelection.h"

#include <filesystem>
#include <system_error>

#if ORSA_HAVE_JACK
#include <jack/jack.h>
#endif

namespace orsa::platform::midi {
namespace {

constexpr const char* kAlsaSequencerDevice = "/dev/snd/seq";
constexpr const char* kProbeClientName = "orsa-probe";

bool AlsaSequencerPresent() {
  std::error_code error;
  return std::filesystem::exists(kAlsaSequencerDevice, error);
}

// RtMidi's JACK API connects lazily and only warns when no server runs, so ask JACK directly
// whether a client can be opened, never starting a server for it.
bool JackServerRunning() {
#if ORSA_HAVE_JACK
  jack_status_t status{};
  jack_client_t* client = jack_client_open(kProbeClientName, JackNoStartServer, &status);
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
#else
  (void)kProbeClientName;
  return false;
#endif
}

}  // namespace

std::optional<SelectedApi> SelectApi(RtMidiApiChoice choice) {
  const SelectedApi alsa{RtMidi::LINUX_ALSA, PortNaming::kAlsa};
  const SelectedApi jack{RtMidi::UNIX_JACK, PortNaming::kJack};
  switch (choice) {
    case RtMidiApiChoice::kAlsa:
      if (AlsaSequencerPresent()) return alsa;
      return std::nullopt;
    case RtMidiApiChoice::kJack:
      if (JackServerRunning()) return jack;
      return std::nullopt;
    case RtMidiApiChoice::kAuto:
#if defined(__APPLE__)
      return SelectedApi{RtMidi::MACOSX_CORE, PortNaming::kJack};
#else
      if (AlsaSequencerPresent()) return alsa;
      if (JackServerRunning()) return jack;
      return std::nullopt;
#endif
  }
  return std::nullopt;
}

}  // namespace orsa::platform::midi
