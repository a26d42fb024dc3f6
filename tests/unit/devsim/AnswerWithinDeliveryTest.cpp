// A device on ports that want their messages answered within the delivery (JACK's cycle): what
// is due at once leaves before the delivery returns, the rest keeps its time on the scheduler,
// and the ports never change from within a delivery.

#include <gtest/gtest.h>

#include <string>

#include "DeviceHarness.h"

namespace orsa::devsim {
namespace {

using testing::Bytes;
using testing::Reply;

class DeliveringPorts final : public IDevicePorts {
 public:
  void Publish(const PortNames&, Receiver receiver) override {
    EXPECT_FALSE(delivering_) << "published within a delivery";
    receiver_ = std::move(receiver);
    changes.push_back("publish");
  }
  void Withdraw() override {
    EXPECT_FALSE(delivering_) << "withdrawn within a delivery";
    receiver_ = nullptr;
    changes.push_back("withdraw");
  }
  void Send(const std::vector<uint8_t>& message) override {
    (delivering_ ? withinDelivery : afterDelivery).push_back(message);
  }
  bool AnswerWithinDelivery() const override { return true; }

  // What the host sends; returns what left within the delivery.
  std::vector<Bytes> FromHost(const Bytes& message) {
    withinDelivery.clear();
    delivering_ = true;
    if (receiver_) receiver_(message);
    delivering_ = false;
    return withinDelivery;
  }

  std::vector<Bytes> withinDelivery, afterDelivery;
  std::vector<std::string> changes;

 private:
  bool delivering_ = false;
  Receiver receiver_;
};

struct Harness {
  explicit Harness(DeviceConfig config = {})
      : ports(std::make_shared<DeliveringPorts>()),
        device(DeviceModel::Create(clock, ports, std::move(config))) {
    device->PowerOn();
  }
  std::vector<Bytes> Ask(uint8_t address, uint8_t command, uint8_t value = 0) {
    return ports->FromHost(EncodeCommandMessage({address, command, value}));
  }

  platform::VirtualClock clock;
  std::shared_ptr<DeliveringPorts> ports;
  std::shared_ptr<DeviceModel> device;
};

Bytes DspBlock(uint32_t block) {
  return EncodeBulkDump("DSPF", block, Bytes(kBlockSize, 0x5A));
}

TEST(AnswerWithinDelivery, AnInstantDeviceAnswersEveryRequestBeforeTheDeliveryReturns) {
  Bytes damaged = DspBlock(0);
  damaged[100] ^= 0x01;  // the checksum no longer fits
  const struct {
    const char* name;
    Bytes request;
    std::vector<Bytes> answers;
  } cases[] = {
      {"heartbeat",
       EncodeCommandMessage({0x70, kCommandHeartbeat, 0}),
       {{0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x32, 0x00, 0xF7}}},
      {"version", EncodeCommandMessage({0x71, kCommandVersion, 0}), {Reply(0x71, 0x61, 99)}},
      {"mode", EncodeCommandMessage({0x72, kCommandMode, 0}), {Reply(0x72, 0x40, 0)}},
      {"checksum",
       EncodeCommandMessage({0x70, kCommandChecksum, 0}),
       {Reply(0x70, 0x62, 0), Reply(0x70, 0x63, 0), Reply(0x70, 0x64, 0), Reply(0x70, 0x65, 0)}},
      {"block outside update mode", DspBlock(3), {Reply(0x71, 0x51, 1)}},
      {"damaged block", damaged, {Reply(0x70, 0x7F, 3)}},  // Main answers for the device
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    EXPECT_EQ(h.ports->FromHost(c.request), c.answers);
    h.clock.RunDue();
    EXPECT_TRUE(h.ports->afterDelivery.empty());
  }
}

TEST(AnswerWithinDelivery, AComponentIsWrittenWithEachAnswerWithinItsDelivery) {
  Harness h;
  EXPECT_EQ(h.Ask(0x71, kCommandMode, 1), (std::vector<Bytes>{Reply(0x71, 0x40, 1)}));
  EXPECT_EQ(h.Ask(0x71, kCommandErase), (std::vector<Bytes>{Reply(0x71, 0x50, 0)}));
  EXPECT_EQ(h.ports->FromHost(DspBlock(0)), (std::vector<Bytes>{Reply(0x71, 0x51, 0)}));
  EXPECT_EQ(h.ports->FromHost(DspBlock(1)), (std::vector<Bytes>{Reply(0x71, 0x51, 0)}));
  EXPECT_EQ(h.device->Counters(Component::Dsp).blocksWritten, 2);
}

TEST(AnswerWithinDelivery, AnAnswerTheProfileDelaysKeepsItsTime) {
  Harness h({.profile = TimingProfile::Fast()});
  EXPECT_TRUE(h.Ask(0x71, kCommandVersion).empty());
  h.clock.RunDue();
  EXPECT_TRUE(h.ports->afterDelivery.empty());
  h.clock.Advance(TimingProfile::Fast().replyDelay);
  EXPECT_EQ(h.ports->afterDelivery, (std::vector<Bytes>{Reply(0x71, 0x61, 99)}));
}

TEST(AnswerWithinDelivery, MainsRebootChangesThePortsOnTheSchedulerInOrder) {
  Harness h;
  EXPECT_TRUE(h.Ask(0x70, kCommandMode, 1).empty());
  EXPECT_EQ(h.ports->changes, (std::vector<std::string>{"publish"}));
  h.clock.RunDue();
  // An instant reboot: gone and back at once, in update mode.
  EXPECT_EQ(h.ports->changes, (std::vector<std::string>{"publish", "withdraw", "publish"}));
  EXPECT_EQ(h.Ask(0x70, kCommandMode), (std::vector<Bytes>{Reply(0x70, 0x40, 1)}));
}

TEST(AnswerWithinDelivery, AMessageThatArrivesAsThePowerGoesOffIsNotTakenIn) {
  Harness h;
  h.device->PowerOff();
  // Delivered before the ports were gone: an instant reboot must not switch the device back on.
  h.device->ReceiveNow(EncodeCommandMessage({0x70, kCommandMode, 1}));
  h.clock.RunDue();
  EXPECT_FALSE(h.device->Online());
  EXPECT_EQ(h.ports->changes, (std::vector<std::string>{"publish", "withdraw"}));
}

}  // namespace
}  // namespace orsa::devsim
