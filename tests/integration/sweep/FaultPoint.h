#pragma once
// One fault of the sweep: what goes wrong, and at which message of the session. A session's
// messages are numbered from 0 in the order the updater sends them to the device.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orsa::testing::sweep {

enum class Fault : int {
  AnswerLost,     // what the device sends in answer to the message never arrives
  AnswerTwice,    // it arrives, and once more a little later
  AnswerDamaged,  // one byte of the answer is changed
  AnswerCut,      // the answer is cut short
  PortsGlitch,    // the device's ports vanish just after the message and come back
  PortsGone,      // ... and never come back
  StartFails,     // the next start of the updater's input fails
  SendFails,      // the driver fails to send the message
  WindowClosed,   // the user closes the window as the device takes the message in
  CancelPressed,  // ... or presses Cancel (or Escape)
  Count
};
inline constexpr int kFaultCount = static_cast<int>(Fault::Count);
// The faults before this one act on the device and the driver; the rest on the window.
inline constexpr Fault kFirstWindowFault = Fault::WindowClosed;

std::string_view FaultName(Fault fault);
std::optional<Fault> FaultFromName(std::string_view name);

struct FaultPoint {
  int scenario = 0;
  Fault fault = Fault::AnswerLost;
  int index = 0;
  // Which byte and change (AnswerDamaged) or which length (AnswerCut); others have one variant.
  int variant = 0;
};

// "scenario/fault/index/variant", the form a single point is replayed by.
std::string Describe(const FaultPoint& point);
std::optional<FaultPoint> ParsePoint(std::string_view text);

}  // namespace orsa::testing::sweep
