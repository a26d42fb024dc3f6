#include "app/DeviceOption.h"

#include <algorithm>

#include "platform/TextConversion.h"

namespace orsa {
namespace {

// More digits than any bench has units: such a number is taken as a position all the same, and
// refused as one beyond the list.
constexpr size_t kMostPositionDigits = 9;

}  // namespace

const char* const kDeviceOptionHelp =
    "Work on this device when several are connected: its number in orsa-updater-cli "
    "--list-devices (from 1), or "
    "its name or full port name as listed there";

std::optional<DeviceChoice> DeviceChoiceFromText(const std::string& text, std::string& problem) {
  if (text.empty()) {
    problem = "expected a device's number or name, not an empty text";
    return std::nullopt;
  }
  DeviceChoice choice;
  const bool digits =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    choice.kind = DeviceChoice::Kind::kName;
    choice.name = platform::WideFromSystemText(text);
    return choice;
  }
  choice.kind = DeviceChoice::Kind::kPosition;
  const std::string significant = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  if (significant.empty()) {
    problem = "devices are numbered from 1";
    return std::nullopt;
  }
  choice.position =
      significant.size() > kMostPositionDigits ? static_cast<size_t>(-1) : std::stoul(significant);
  return choice;
}

}  // namespace orsa
