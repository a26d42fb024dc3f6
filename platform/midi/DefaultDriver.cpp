#include "platform/midi/DefaultDriver.h"

#ifdef ORSA_HAVE_RTMIDI
#include "platform/midi/rtmidi/RtMidiDriver.h"
#endif

namespace orsa::platform::midi {

std::shared_ptr<IMidiDriver> CreateDefaultDriver() {
#ifdef ORSA_HAVE_RTMIDI
  return CreateRtMidiDriver(RtMidiApiChoice::kAuto);
#else
  return CreateNullDriver();
#endif
}

}  // namespace orsa::platform::midi
