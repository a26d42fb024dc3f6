#include "app/cli/DeviceList.h"

#include <vector>

#include "app/StatusTexts.h"
#include "app/cli/TerminalView.h"
#include "engine/ProbeDevice.h"
#include "midi/DeviceChoice.h"
#include "midi/ErrorCodes.h"

namespace orsa::cli {
namespace {

ListedDevice Listed(size_t number, const DevicePortPair& pair, const DeviceProbe& probe) {
  ListedDevice device;
  device.number = number;
  device.name = pair.name;
  device.input = pair.inputFullName;
  device.output = pair.outputFullName;
  device.inUse = probe.error == error::kDeviceInUse;
  device.answered = probe.answered;
  if (probe.model >= 0) device.model = static_cast<char>(probe.model);
  // The probe lists the highest kind first; the window shows Main at the top.
  for (auto it = probe.components.rbegin(); it != probe.components.rend(); ++it) {
    device.components.push_back({it->kind, ComponentLabel(VersionLine(it->kind, 0)),
                                 it->installed ? ShownVersion(*it->installed) : std::nullopt,
                                 it->available ? ShownVersion(*it->available) : std::nullopt});
  }
  if (!device.inUse) device.tried = probe.problem;
  return device;
}

}  // namespace

void ListDevices(IReport& report) {
  const std::vector<DevicePortPair> pairs = ListDevicePortPairs();
  if (pairs.empty()) report.Note("No device was found.");
  for (size_t i = 0; i < pairs.size(); ++i)
    report.Device(Listed(i + 1, pairs[i], ProbeDevice(pairs[i])));
}

}  // namespace orsa::cli
