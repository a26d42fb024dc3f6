#include "engine/ProbeDevice.h"

#include <string>

#include "engine/FirmwareImageTable.h"
#include "midi/DeviceDiscovery.h"
#include "midi/DeviceSelection.h"
#include "midi/ErrorCodes.h"
#include "midi/MidiPortManager.h"
#include "platform/GenericException.h"
#include "protocol/DeviceProtocol.h"
#include "protocol/ErrorCodes.h"
#include "protocol/Transactions.h"

namespace orsa {
namespace {

constexpr platform::Millis kMillisPerSecond = 1000;

// No progress is shown for a probe.
class NoProgress final : public protocol::IProgressTicker {
 public:
  void Tick(int32_t, int32_t) override {}
};

std::wstring Seconds(platform::Millis millis) {
  return std::to_wstring(millis / kMillisPerSecond) + L" s";
}

std::wstring ComponentName(int32_t kind) {
  switch (kind) {
    case kComponentMain:
      return L"Main";
    case kComponentDsp:
      return L"DSP";
    default:
      return L"Sub";
  }
}

// What was tried when an error ended the probe.
std::wstring ProblemText(int32_t code, int32_t kind) {
  switch (code) {
    case error::kMidiOpen:
      return L"its ports would not open";
    case error::kDeviceInUse:
      return L"it is in use by another updater";
    case error::kNoHeartbeat:
      return L"no heartbeat within " + Seconds(protocol::kHeartbeatWaitMillis) + L", nor within " +
             Seconds(protocol::kHeartbeatWaitMillis) + L" of a request";
    case error::kNoVersionReply:
      return L"no answer from " + ComponentName(kind) + L" to the version request within " +
             Seconds(protocol::kVersionTransaction.limit);
    default:
      return L"error " + std::to_wstring(code);
  }
}

// The pair as listed now: port positions may have moved since `pair` was listed.
std::optional<DevicePortPair> ListedNow(const DevicePortPair& pair) {
  for (const DevicePortPair& listed : ListDevicePortPairs()) {
    if (listed.inputFullName == pair.inputFullName &&
        listed.outputFullName == pair.outputFullName) {
      return listed;
    }
  }
  return std::nullopt;
}

// Closes the ports however the probe ends, before its protocol object, the input's handler
// context, goes.
struct PortsClosedAfter {
  ~PortsClosedAfter() { CloseDevicePorts(); }
};

void ReadDevice(const DevicePortPair& pair, protocol::CDeviceProtocol& device, DeviceProbe& probe,
                int32_t& kindAsked) {
  ClaimDevicePortPair(pair);
  CMidiPortManager& ports = MidiPortManager();
  ports.StartInputPort(pair.input, &protocol::CDeviceProtocol::RouteIncomingMessage, &device);
  ports.OpenOutputPort(pair.output);
  device.HeartbeatHandshake();
  probe.answered = true;
  probe.model = device.ConnectedModel();
  const int32_t count = device.ConnectedComponents();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t kind = count - 1 - i;
    if (kind < kComponentMain || kind >= kComponentKinds) continue;
    probe.components.push_back({kind, std::nullopt, std::nullopt});
  }
  // The images, from a table of the probe's own: the engine's stays as its last run left it.
  CFirmwareImageTable images;
  if (images.LoadImages(probe.model)) {
    for (ProbedComponent& component : probe.components) {
      if (const FirmwareImage* image = images.FindImage(component.kind)) {
        component.available = image->version;
      }
    }
  }
  for (ProbedComponent& component : probe.components) {
    kindAsked = component.kind;
    int32_t version = 0;
    device.RequestVersion(component.kind, version);
    component.installed = version;
  }
}

}  // namespace

DeviceProbe ProbeDevice(const DevicePortPair& pair) {
  DeviceProbe probe;
  CloseDevicePorts();
  const std::optional<DevicePortPair> listed = ListedNow(pair);
  if (!listed) {
    probe.problem = L"it is no longer listed";
    return probe;
  }
  NoProgress noProgress;
  protocol::CDeviceProtocol device(noProgress);
  PortsClosedAfter closed;
  int32_t kindAsked = kComponentMain;
  try {
    ReadDevice(*listed, device, probe, kindAsked);
  } catch (const CGenericException& e) {
    probe.error = e.Code();
    probe.problem = ProblemText(e.Code(), kindAsked);
  }
  return probe;
}

}  // namespace orsa
