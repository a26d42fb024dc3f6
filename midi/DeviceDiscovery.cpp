#include "midi/DeviceDiscovery.h"

#include <string>
#include <vector>

namespace orsa {

void CloseDevicePorts() {
  CMidiPortManager& ports = MidiPortManager();
  ports.CloseInput();
  ports.CloseOutput();
}

bool FindAndOpenDevice(InputHandler handler, void* context) {
  CloseDevicePorts();
  CMidiPortManager& ports = MidiPortManager();
  std::vector<std::wstring> inputs;
  ports.EnumerateInputNames(inputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].find(kDeviceMarker) == std::wstring::npos) continue;
    // Listed afresh for each candidate: the device may have come or gone meanwhile.
    std::vector<std::wstring> outputs;
    ports.EnumerateOutputNames(outputs);
    for (size_t j = 0; j < outputs.size(); ++j) {
      if (outputs[j] != inputs[i]) continue;
      ports.StartInputPort(static_cast<uint32_t>(i), handler, context);
      ports.OpenOutputPort(static_cast<uint32_t>(j));
      return true;
    }
  }
  return false;
}

}  // namespace orsa
