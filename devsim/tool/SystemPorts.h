#pragma once
// The device's ports on the MIDI system the command line chose.

#include <functional>
#include <memory>
#include <string>

#include "devsim/DevicePorts.h"
#include "devsim/tool/Options.h"

namespace orsa::devsim {

struct SystemPorts {
  std::shared_ptr<IDevicePorts> ports;
  // The ports' last failure, empty if none.
  std::function<std::string()> lastError;
};

// JACK when asked, or with "auto" when there is no ALSA sequencer; else the ALSA sequencer.
SystemPorts OpenPorts(const ToolOptions& options);

}  // namespace orsa::devsim
