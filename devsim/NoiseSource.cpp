/*
 * Makes stray MIDI messages to slip in ahead of a device's real ones. Before draws from the seeded
 * generator whether to add noise and which kind, then hands that same generator to Make, so equal
 * seeds and equal calls repeat the same noise. Make can also be called directly, with the caller's
 * generator.
 */
#include "devsim/NoiseSource.h"

#include "devsim/CommandMessage.h"

namespace orsa::devsim {
namespace {

constexpr uint8_t kTimingClock = 0xF8;
constexpr uint8_t kOtherManufacturer = 0x7E;  // universal non-real-time
constexpr uint8_t kOtherClass = 0x20;
constexpr uint8_t kOtherModelByte = 0x33;
constexpr size_t kMaxGarbage = 40;

// A command-shaped message of the device's own, whatever `next` is.
std::vector<uint8_t> Template(const std::vector<uint8_t>& next) {
  // Only the length is checked; any other message is replaced by a fixed command, so that the
  // edits at fixed offsets in Make have bytes to change.
  if (next.size() == kCommandMessageLength) return next;
  return EncodeCommandMessage({0x70, 0x40, 0});
}

}  // namespace

NoiseSource::NoiseSource(double rate, uint32_t seed, std::vector<NoiseKind> kinds)
    : rate_(rate), kinds_(std::move(kinds)), random_(seed) {}

std::optional<std::vector<uint8_t>> NoiseSource::Before(const std::vector<uint8_t>& next) {
  if (rate_ <= 0 || kinds_.empty()) return std::nullopt;
  // The draw lies in [0, 1), so a rate of 1 or more always adds noise; at 0.25, a draw of 0.3 adds
  // none.
  if (std::uniform_real_distribution<double>(0, 1)(random_) >= rate_) return std::nullopt;
  const size_t pick = std::uniform_int_distribution<size_t>(0, kinds_.size() - 1)(random_);
  return Make(kinds_[pick], next, random_);
}

std::vector<uint8_t> NoiseSource::Make(NoiseKind kind, const std::vector<uint8_t>& next,
                                       std::mt19937& random) {
  switch (kind) {
    case NoiseKind::Garbage: {
      std::vector<uint8_t> message = {kSysExStart, kOtherManufacturer};
      const size_t length = std::uniform_int_distribution<size_t>(0, kMaxGarbage)(random);
      // Data bytes stay within 7 bits, so none can read as a status byte or end the message early.
      std::uniform_int_distribution<int> byte(0, 0x7F);
      for (size_t i = 0; i < length; ++i) message.push_back(static_cast<uint8_t>(byte(random)));
      message.push_back(kSysExEnd);
      return message;
    }
    case NoiseKind::Short: {
      std::vector<uint8_t> message = Template(next);
      // Dropping two bytes and adding the end byte leaves a properly closed message one byte
      // short.
      message.resize(kCommandMessageLength - 2);
      message.push_back(kSysExEnd);
      return message;
    }
    case NoiseKind::OtherClass: {
      std::vector<uint8_t> message = Template(next);
      message[3] = kOtherClass;
      return message;
    }
    case NoiseKind::OtherModelBytes: {
      std::vector<uint8_t> message = Template(next);
      message[5] = kOtherModelByte;
      return message;
    }
    case NoiseKind::TimingClock:
      return {kTimingClock};
  }
  return {kTimingClock};
}

}  // namespace orsa::devsim
