/*
 * Maps one device's ports onto the virtual bus. Publish adds them and stores their ids, which
 * Send, HostListening and Withdraw use under the same mutex; an empty id means that port is not
 * up.
 */
#include "devsim/VirtualBusPorts.h"

namespace orsa::devsim {
namespace {

// Port names are ASCII; the bus lists them as the platform's wide strings.
std::wstring Widen(const std::string& name) {
  return std::wstring(name.begin(), name.end());
}

}  // namespace

VirtualBusPorts::VirtualBusPorts(platform::midi::VirtualBus& bus, std::string unit)
    : bus_(bus), unit_(Widen(unit)) {}

VirtualBusPorts::~VirtualBusPorts() {
  Withdraw();
}

void VirtualBusPorts::Publish(const PortNames& names, Receiver receiver) {
  std::lock_guard lock(mutex_);
  // An empty name leaves that port out. A port already up is kept, so publishing again without
  // Withdraw changes neither its name nor its receiver.
  if (!names.hostInput.empty() && !hostInput_)
    hostInput_ = bus_.AddHostInput(Widen(names.hostInput), unit_);
  if (!names.hostOutput.empty() && !hostOutput_) {
    hostOutput_ = bus_.AddHostOutput(
        Widen(names.hostOutput),
        [receiver = std::move(receiver)](const std::vector<uint8_t>& message) {
          receiver(message);
        },
        unit_);
  }
}

void VirtualBusPorts::Withdraw() {
  std::lock_guard lock(mutex_);
  if (hostInput_) bus_.RemovePort(*hostInput_);
  if (hostOutput_) bus_.RemovePort(*hostOutput_);
  // Clearing the ids makes a second Withdraw harmless, such as the destructor's, and lets Publish
  // add ports again.
  hostInput_.reset();
  hostOutput_.reset();
}

void VirtualBusPorts::Send(const std::vector<uint8_t>& message) {
  std::lock_guard lock(mutex_);
  // Without an input port the message is dropped silently.
  if (hostInput_) bus_.Emit(*hostInput_, message);
}

bool VirtualBusPorts::HostListening() const {
  std::lock_guard lock(mutex_);
  return hostInput_ && bus_.HostListening(*hostInput_);
}

}  // namespace orsa::devsim
