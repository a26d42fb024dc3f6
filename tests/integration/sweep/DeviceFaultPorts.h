#pragma once
// The device's ports with one fault of the sweep between the device and the bus: it numbers the
// messages the device receives, and loses, repeats, damages or cuts what the device sends in
// answer to one of them (everything it sends until the next message arrives), or takes the ports
// away after it, for a moment or for good. Runs on the bus's scheduler thread, like the device.

#include <functional>
#include <memory>
#include <optional>

#include "devsim/DevicePorts.h"
#include "platform/Scheduler.h"
#include "tests/integration/sweep/FaultPoint.h"
#include "tests/integration/sweep/SessionTrace.h"

namespace orsa::testing::sweep {

class DeviceFaultPorts final : public devsim::IDevicePorts {
 public:
  // How long a glitch keeps the ports away; a repeated answer follows its first copy this much
  // later, while the updater already waits for its next answer.
  static constexpr platform::Millis kGlitchMillis = 1500;
  static constexpr platform::Millis kRepeatDelayMillis = 1;

  DeviceFaultPorts(std::shared_ptr<devsim::IDevicePorts> inner, platform::IScheduler& scheduler,
                   SessionTrace& trace);

  // The fault to show from now on; nothing for the updater-side faults. A damaged or cut answer
  // is the `answer`-th (from 0) that the device sends after the message, changed by `variant`.
  void Arm(const FaultPoint& point, int answer = 0, int variant = 0) {
    point_ = point;
    targetAnswer_ = answer;
    targetVariant_ = variant;
  }
  // No more faults; ports taken away for good come back.
  void Disarm();

  // Messages received so far.
  int Received() const { return received_; }
  // Called with each message's number once the device has taken it in.
  std::function<void(int index)> onReceived;
  // The bytes an answer of `size` bytes gets in place of its own under `variant`; how many
  // variants a message of that size has.
  static std::vector<uint8_t> Damaged(std::vector<uint8_t> answer, int variant);
  static std::vector<uint8_t> Cut(const std::vector<uint8_t>& answer, int variant);
  static int DamageVariants(size_t size);
  static int CutVariants(size_t size);

  void Publish(const devsim::PortNames& names, Receiver receiver) override;
  void Withdraw() override;
  void Send(const std::vector<uint8_t>& message) override;

 private:
  bool Armed(Fault fault) const { return point_ && point_->fault == fault; }
  void GoAway(bool forGood);
  void ComeBack();

  std::shared_ptr<devsim::IDevicePorts> inner_;
  platform::IScheduler& scheduler_;
  SessionTrace& trace_;
  std::optional<FaultPoint> point_;
  int received_ = 0;
  int answersSinceReceived_ = 0;
  int targetAnswer_ = 0;
  int targetVariant_ = 0;
  // What the device has published, and whether the bus shows it now.
  std::optional<devsim::PortNames> names_;
  Receiver receiver_;
  bool away_ = false;
  bool gone_ = false;
};

}  // namespace orsa::testing::sweep
