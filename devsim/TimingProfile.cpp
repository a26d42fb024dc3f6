#include "devsim/TimingProfile.h"

namespace orsa::devsim {

Millis TimingProfile::BlockDelay(Component component, uint32_t block) const {
  const int64_t total = writeDuration[Index(component)];
  const int64_t blocks = BlockCount(component);
  if (block >= blocks) return 0;
  return static_cast<Millis>((block + 1) * total / blocks - block * total / blocks);
}

TimingProfile TimingProfile::Instant() {
  return TimingProfile{.name = "instant"};
}

// A demonstration: a whole three-component update in well under half a minute of device time.
TimingProfile TimingProfile::Fast() {
  return TimingProfile{.name = "fast",
                       .replyDelay = 1,
                       .writeDuration = {4000, 600, 4000},
                       .eraseDuration = {300, 100, 300},
                       .restartDuration = 300,
                       .rebootDuration = 1000};
}

// The device's own pace: writing Main takes about 50 s, DSP 54 s and Sub 442 s.
TimingProfile TimingProfile::Realistic() {
  return TimingProfile{.name = "realistic",
                       .replyDelay = 5,
                       .writeDuration = {50000, 54000, 442000},
                       .eraseDuration = {3000, 1500, 3000},
                       .restartDuration = 2000,
                       .rebootDuration = 4000};
}

std::optional<TimingProfile> TimingProfile::Named(std::string_view name) {
  for (TimingProfile profile : {Instant(), Fast(), Realistic()}) {
    if (profile.name == name) return profile;
  }
  return std::nullopt;
}

}  // namespace orsa::devsim
