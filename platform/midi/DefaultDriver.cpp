#include "platform/midi/DefaultDriver.h"

#include "platform/midi/SystemDriver.h"

namespace orsa::platform::midi {

std::shared_ptr<IMidiDriver> CreateDefaultDriver() {
  return CreateSystemMidiDriver(SystemMidiApi::kAuto);
}

}  // namespace orsa::platform::midi
