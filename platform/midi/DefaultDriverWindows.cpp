#include "platform/midi/DefaultDriver.h"
#include "platform/midi/winmm/WinMmDriver.h"

namespace orsa::platform::midi {

std::shared_ptr<IMidiDriver> CreateDefaultDriver() {
  return CreateWinMmDriver();
}

}  // namespace orsa::platform::midi
