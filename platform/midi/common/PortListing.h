#pragma once
// The last listing of each direction, by which a driver's port ids are given: id i is the i-th
// port of the last listing, named as listed and opened by the identity the system gave it then
// (a JACK port's full name, an ALSA port's address), so a port is opened exactly as it was listed
// whatever comes or goes between the listing and the opening.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/TextConversion.h"
#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

enum class Direction { kInput, kOutput };

template <typename Identity>
struct ListedPort {
  Identity identity;
  std::string name;  // UTF-8, as the system reports it
  // UTF-8: the system's full name of the port, and the key of the unit it belongs to (see
  // PortIdentity); either empty means the name.
  std::string fullName{};
  std::string unit{};
};

template <typename Identity>
class PortListing {
 public:
  // Replaces the direction's listing; returns its port count.
  uint32_t Replace(Direction direction, std::vector<ListedPort<Identity>> ports) {
    std::lock_guard lock(mutex_);
    Of(direction) = std::move(ports);
    return static_cast<uint32_t>(Of(direction).size());
  }

  MidiResult Name(Direction direction, uint32_t id, std::wstring& name) {
    name.clear();
    std::lock_guard lock(mutex_);
    const auto& ports = Of(direction);
    if (id >= ports.size()) return kBadDeviceId;
    name = platform::WideFromSystemText(ports[id].name);
    return kNoError;
  }

  MidiResult Describe(Direction direction, uint32_t id, PortIdentity& described) {
    described = {};
    std::lock_guard lock(mutex_);
    const auto& ports = Of(direction);
    if (id >= ports.size()) return kBadDeviceId;
    const ListedPort<Identity>& port = ports[id];
    described.fullName = platform::WideFromSystemText(port.fullName.empty() ? port.name : port.fullName);
    described.unit = platform::WideFromSystemText(port.unit.empty() ? port.name : port.unit);
    return kNoError;
  }

  std::optional<Identity> Find(Direction direction, uint32_t id) {
    std::lock_guard lock(mutex_);
    const auto& ports = Of(direction);
    if (id >= ports.size()) return std::nullopt;
    return ports[id].identity;
  }

 private:
  std::vector<ListedPort<Identity>>& Of(Direction direction) {
    return direction == Direction::kInput ? inputs_ : outputs_;
  }

  std::mutex mutex_;
  std::vector<ListedPort<Identity>> inputs_;
  std::vector<ListedPort<Identity>> outputs_;
};

}  // namespace orsa::platform::midi
