#include "tests/integration/sweep/DeviceFaultPorts.h"

#include <array>

namespace orsa::testing::sweep {
namespace {

// System Exclusive framing: the first and last bytes are never damaged, only what is between.
constexpr size_t kFramingBytes = 2;
constexpr uint8_t kEndOfExclusive = 0xF7;
// Bit changes that keep a data byte a data byte; 0x03 turns one model character into the other.
constexpr std::array<uint8_t, 4> kDamageMasks = {0x01, 0x02, 0x03, 0x40};

size_t InnerBytes(size_t size) {
  return size > kFramingBytes ? size - kFramingBytes : 0;
}

}  // namespace

DeviceFaultPorts::DeviceFaultPorts(std::shared_ptr<devsim::IDevicePorts> inner,
                                   platform::IScheduler& scheduler, SessionTrace& trace)
    : inner_(std::move(inner)), scheduler_(scheduler), trace_(trace) {}

int DeviceFaultPorts::DamageVariants(size_t size) {
  return static_cast<int>(InnerBytes(size) * kDamageMasks.size());
}

int DeviceFaultPorts::CutVariants(size_t size) {
  return static_cast<int>(InnerBytes(size));
}

std::vector<uint8_t> DeviceFaultPorts::Damaged(std::vector<uint8_t> answer, int variant) {
  const int variants = DamageVariants(answer.size());
  if (variants == 0) return answer;
  variant %= variants;
  const size_t position = 1 + static_cast<size_t>(variant) / kDamageMasks.size();
  answer[position] ^= kDamageMasks[static_cast<size_t>(variant) % kDamageMasks.size()];
  return answer;
}

std::vector<uint8_t> DeviceFaultPorts::Cut(const std::vector<uint8_t>& answer, int variant) {
  const int variants = CutVariants(answer.size());
  if (variants == 0) return {};
  // Keeps 1 to size - 2 bytes and ends the message there.
  const size_t kept = 1 + static_cast<size_t>(variant % variants);
  std::vector<uint8_t> cut(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(kept));
  cut.push_back(kEndOfExclusive);
  return cut;
}

void DeviceFaultPorts::Disarm() {
  point_.reset();
  if (gone_) {
    gone_ = false;
    ComeBack();
  }
}

void DeviceFaultPorts::Publish(const devsim::PortNames& names, Receiver receiver) {
  names_ = names;
  receiver_ = std::move(receiver);
  if (away_) return;
  inner_->Publish(names, [this](std::vector<uint8_t> message) {
    const int index = received_++;
    answersSinceReceived_ = 0;
    trace_.Add(TraceEvent::Kind::ToDevice, scheduler_.Now(), index, message);
    if (receiver_) receiver_(std::move(message));
    if (onReceived) onReceived(index);
    // The ports go once the message is in: what the device does about it stays unseen.
    if (point_ && point_->index == index &&
        (point_->fault == Fault::PortsGlitch || point_->fault == Fault::PortsGone)) {
      const bool forGood = point_->fault == Fault::PortsGone;
      scheduler_.Post(0, [this, forGood] { GoAway(forGood); });
    }
  });
}

void DeviceFaultPorts::Withdraw() {
  names_.reset();
  if (!away_) inner_->Withdraw();
}

void DeviceFaultPorts::GoAway(bool forGood) {
  trace_.Note(scheduler_.Now(), received_ - 1, forGood ? "ports gone for good" : "ports gone");
  away_ = true;
  gone_ = forGood;
  inner_->Withdraw();
  if (!forGood) scheduler_.Post(kGlitchMillis, [this] { ComeBack(); });
}

void DeviceFaultPorts::ComeBack() {
  if (!away_ || gone_) return;
  away_ = false;
  trace_.Note(scheduler_.Now(), received_ - 1, "ports back");
  if (names_) Publish(*names_, std::move(receiver_));
}

void DeviceFaultPorts::Send(const std::vector<uint8_t>& message) {
  const int index = received_ - 1;
  const bool answersFaultPoint = point_ && point_->index == index;
  if (away_ || (answersFaultPoint && point_->fault == Fault::AnswerLost)) {
    trace_.Add(TraceEvent::Kind::Dropped, scheduler_.Now(), index, message);
    return;
  }
  std::vector<uint8_t> sent = message;
  const bool target = answersFaultPoint && answersSinceReceived_++ == targetAnswer_;
  if (target && point_->fault == Fault::AnswerDamaged) sent = Damaged(message, targetVariant_);
  if (target && point_->fault == Fault::AnswerCut) sent = Cut(message, targetVariant_);
  trace_.Add(TraceEvent::Kind::ToHost, scheduler_.Now(), index, sent);
  inner_->Send(sent);
  if (answersFaultPoint && point_->fault == Fault::AnswerTwice) {
    scheduler_.Post(kRepeatDelayMillis, [this, sent, index] {
      if (away_) return;
      trace_.Add(TraceEvent::Kind::ToHost, scheduler_.Now(), index, sent);
      inner_->Send(sent);
    });
  }
}

}  // namespace orsa::testing::sweep
