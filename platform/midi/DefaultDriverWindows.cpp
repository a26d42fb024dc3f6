#include "platform/midi/DefaultDriver.h"
#include "platform/midi/winmm/WinMmDriver.h"

namespace orsa::platform::midi {

// The multimedia API has nothing to choose between, so nothing to say.
std::shared_ptr<IMidiDriver> CreateDefaultDriver(SystemNotice) {
  return CreateWinMmDriver();
}

}  // namespace orsa::platform::midi
