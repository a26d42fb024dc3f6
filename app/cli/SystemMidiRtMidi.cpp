#include "app/cli/SystemMidi.h"
#include "platform/midi/rtmidi/RtMidiDriver.h"

namespace orsa::cli {

std::vector<std::string> SystemMidiApis() {
  return {"auto", "alsa", "jack"};
}

std::shared_ptr<platform::midi::IMidiDriver> CreateSystemMidiDriver(const std::string& api) {
  using platform::midi::RtMidiApiChoice;
  RtMidiApiChoice choice = RtMidiApiChoice::kAuto;
  if (api == "alsa") choice = RtMidiApiChoice::kAlsa;
  if (api == "jack") choice = RtMidiApiChoice::kJack;
  return platform::midi::CreateRtMidiDriver(choice);
}

}  // namespace orsa::cli
