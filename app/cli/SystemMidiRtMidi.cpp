#include <utility>

#include "app/cli/SystemMidi.h"
#include "platform/midi/SystemDriver.h"

namespace orsa::cli {

std::vector<std::string> SystemMidiApis() {
  return {"auto", "alsa", "jack"};
}

std::shared_ptr<platform::midi::IMidiDriver> CreateSystemMidiDriver(
    const std::string& api, platform::midi::SystemNotice notice) {
  using platform::midi::SystemMidiApi;
  SystemMidiApi choice = SystemMidiApi::kAuto;
  if (api == "alsa") choice = SystemMidiApi::kAlsa;
  if (api == "jack") choice = SystemMidiApi::kJack;
  return platform::midi::CreateSystemMidiDriver(choice, std::move(notice));
}

}  // namespace orsa::cli
