#include <utility>

#include "app/cli/SystemMidi.h"
#include "platform/midi/DefaultDriver.h"

namespace orsa::cli {

std::vector<std::string> SystemMidiApis() {
  return {"auto", "winmm"};
}

std::shared_ptr<platform::midi::IMidiDriver> CreateSystemMidiDriver(
    const std::string&, platform::midi::SystemNotice notice) {
  return platform::midi::CreateDefaultDriver(std::move(notice));
}

}  // namespace orsa::cli
