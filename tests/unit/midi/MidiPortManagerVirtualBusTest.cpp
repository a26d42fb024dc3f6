#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "midi/MidiPortManager.h"
#include "platform/VirtualClock.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa {
namespace {

namespace pm = platform::midi;

void Record(void* context, const uint8_t* bytes, uint32_t length) {
  static_cast<std::vector<std::vector<uint8_t>>*>(context)->emplace_back(bytes, bytes + length);
}

class MidiPortManagerVirtualBusTest : public ::testing::Test {
 protected:
  MidiPortManagerVirtualBusTest() : previousDriver_(pm::CurrentDriver()), scopedClock_(clock_) {
    pm::SetDriver(bus_.CreateDriver());
  }
  ~MidiPortManagerVirtualBusTest() override {
    manager_.reset();
    pm::SetDriver(previousDriver_);
  }

  std::shared_ptr<pm::IMidiDriver> previousDriver_;
  platform::VirtualClock clock_;
  platform::ScopedClock scopedClock_;
  pm::VirtualBus bus_{clock_};
  std::unique_ptr<CMidiPortManager> manager_ = std::make_unique<CMidiPortManager>();
};

TEST_F(MidiPortManagerVirtualBusTest, OpensAPublishedPairAndCarriesAMessageEachWay) {
  bus_.AddHostInput(L"Other");
  auto deviceOut = bus_.AddHostInput(L"ORSA70M/MX-1");
  std::vector<std::vector<uint8_t>> atDevice;
  bus_.AddHostOutput(L"ORSA70M/MX-1",
                     [&](const std::vector<uint8_t>& m) { atDevice.push_back(m); });

  std::vector<std::wstring> inputs;
  std::vector<std::wstring> outputs;
  manager_->EnumerateInputNames(inputs);
  manager_->EnumerateOutputNames(outputs);
  ASSERT_EQ(inputs, (std::vector<std::wstring>{L"Other", L"ORSA70M/MX"}));
  ASSERT_EQ(outputs, (std::vector<std::wstring>{L"ORSA70M/MX"}));

  std::vector<std::vector<uint8_t>> atHost;
  manager_->StartInputPort(1, &Record, &atHost);
  manager_->OpenOutputPort(0);

  const std::vector<uint8_t> request = {0xF0, 0x43, 0x10, 0x7F, 0xF7};
  EXPECT_EQ(manager_->SendLongMessage(request.data(), static_cast<uint32_t>(request.size())), 0u);
  ASSERT_TRUE(clock_.RunUntilIdle(1000));
  EXPECT_EQ(atDevice, (std::vector<std::vector<uint8_t>>{request}));
  EXPECT_EQ(manager_->MessagesInFlight(), 0u);

  const std::vector<uint8_t> reply = {0xF0, 0x43, 0x70, 0x51, 0x00, 0x00, 0xF7};
  bus_.Emit(deviceOut, reply, 5);
  const platform::Millis before = clock_.Now();
  clock_.WaitUntil(1000, [&] { return !atHost.empty(); });
  // The wait ends at the reply's moment, not at its limit.
  EXPECT_EQ(clock_.Now() - before, 5);
  EXPECT_EQ(atHost, (std::vector<std::vector<uint8_t>>{reply}));

  manager_->CloseInput();
  manager_->CloseOutput();
  EXPECT_EQ(bus_.LostMessages(), 0u);
  EXPECT_EQ(manager_->RetiredReceiveBuffers(), 0u);
}

}  // namespace
}  // namespace orsa
