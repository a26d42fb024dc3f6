#include "platform/midi/DefaultDriver.h"

#include <utility>

#include "platform/midi/SystemDriver.h"

namespace orsa::platform::midi {

std::shared_ptr<IMidiDriver> CreateDefaultDriver(SystemNotice notice) {
  return CreateSystemMidiDriver(SystemMidiApi::kAuto, std::move(notice));
}

}  // namespace orsa::platform::midi
