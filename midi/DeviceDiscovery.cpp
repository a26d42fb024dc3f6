/*
 * Runs one search in a fixed order: close, list, select, claim, open, remember; the steps share
 * one listing, so positions and left-out names agree.
 */
#include "midi/DeviceDiscovery.h"

#include <optional>
#include <vector>

#include "midi/DeviceChoice.h"
#include "midi/DeviceSelection.h"

namespace orsa {

void CloseDevicePorts() {
  CMidiPortManager& ports = MidiPortManager();
  ports.CloseInput();
  ports.CloseOutput();
}

bool FindAndOpenDevice(InputHandler handler, void* context) {
  CloseDevicePorts();
  std::vector<std::wstring> leftOut;
  const std::vector<DevicePortPair> listed = ListDevicePortPairs(&leftOut);
  const std::optional<DevicePortPair> pair = SelectDevicePortPair(listed);
  if (!pair) return false;
  ClaimDevicePortPair(*pair);
  CMidiPortManager& ports = MidiPortManager();
  ports.StartInputPort(pair->input, handler, context);
  ports.OpenOutputPort(pair->output);
  // Reached only when both opens succeeded, since each throws on failure; a pair that would not
  // open is not remembered.
  RememberOpenedPair(*pair, listed, leftOut);
  return true;
}

}  // namespace orsa
