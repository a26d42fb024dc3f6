#pragma once
// Faults the device can be told to show. Each is off by default; any number can be combined.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devsim/ComponentLayout.h"
#include "platform/Clock.h"

namespace orsa::devsim {

// The requests the device tells apart.
enum class RequestKind : int {
  ModeConfirmation,
  ModeChange,
  Heartbeat,
  Erase,
  BulkDump,
  Version,
  ChecksumConfirmation,
  Checksum,
  Restart,
  HeartbeatFollowUp,
};
inline constexpr int kRequestKinds = 10;

// A fault with this count acts every time.
inline constexpr int kAlways = -1;

// The component takes no notice of requests of this kind (nothing is done, nothing answered).
// Silenced heartbeat requests also stop the unasked heartbeats.
struct SilenceFault {
  Component component = Component::Main;
  RequestKind kind = RequestKind::Version;
  int times = kAlways;
};

// The block is refused with 0x7F, and not written, the first `times` times it arrives.
struct RefusalFault {
  Component component = Component::Main;
  uint32_t block = 0;
  int times = 1;
};

// An erase, block acknowledgement or checksum confirmation answers `value` instead of 0; the
// erase or write is then not done. `block` narrows an acknowledgement fault to one block.
struct ResultFault {
  Component component = Component::Main;
  RequestKind kind = RequestKind::Erase;
  uint8_t value = 1;
  std::optional<uint32_t> block{};
  int times = kAlways;
};

// After sending a reply with this command the device sends it again `delay` ms later.
struct DuplicateFault {
  uint8_t replyCommand = 0x61;
  platform::Millis delay = 1000;
  int times = kAlways;
};

// Messages put between the device's own at `rate` (0..1 per message sent).
enum class NoiseKind : int { Garbage, Short, OtherClass, OtherModelBytes, TimingClock };
inline constexpr int kNoiseKinds = 5;

struct Faults {
  std::vector<SilenceFault> silences{};
  std::vector<RefusalFault> refusals{};
  std::vector<ResultFault> results{};
  std::vector<DuplicateFault> duplicates{};
  // Reported once a component has been erased, instead of what its flash holds.
  std::array<std::optional<uint16_t>, kMaxComponents> versionAfterWrite{};
  std::array<std::optional<uint16_t>, kMaxComponents> checksumAfterWrite{};
  // The model the device comes back as after Main's restart request.
  std::optional<char> modelAfterRestart{};
  // The component reports this mode whatever it is asked to do.
  std::array<std::optional<int>, kMaxComponents> stuckMode{};
  // The device never comes back from its n-th reboot (1 = the first); 0: it always does.
  int neverReturnAfterReboot = 0;
  // Added to the port names the host sees, e.g. "-1".
  std::string inputNameSuffix{};
  std::string outputNameSuffix{};
  // Only the port the host reads from is published.
  bool inputWithoutOutput = false;
  double noiseRate = 0;
  uint32_t noiseSeed = 1;
  std::vector<NoiseKind> noiseKinds = {NoiseKind::Garbage, NoiseKind::Short, NoiseKind::OtherClass,
                                       NoiseKind::OtherModelBytes, NoiseKind::TimingClock};
};

}  // namespace orsa::devsim
