#pragma once
// --list-devices: every unit connected, numbered as --device takes them, each read with the
// heartbeat and version requests alone. A unit another updater holds is listed as in use and not
// read. Needs the engine (the application object) and the device claim in place.

#include "app/cli/Report.h"

namespace orsa::cli {

void ListDevices(IReport& report);

}  // namespace orsa::cli
