// The multimedia backend on a device that Wine's own MIDI driver reaches: the fake ALSA sequencer,
// preloaded, hosts it in this process (ORSA_FAKE_ALSA_DEVICE, set by the suite). The device sends
// each version reply twice, back to back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "midi/MidiPortManager.h"
#include "platform/midi/DefaultDriver.h"
#include "platform/midi/MidiDriver.h"

namespace orsa {
namespace {

using namespace platform::midi;
using namespace std::chrono_literals;

constexpr uint8_t kVersionRequest[] = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32,
                                       0x71, 0x21, 0x00, 0x00, 0xF7};
constexpr size_t kCommandAt = 7;
constexpr uint8_t kVersionReply = 0x61;
constexpr auto kReplyLimit = 5s;

std::atomic<int> versionReplies{0};

void CountVersionReplies(void*, const uint8_t* bytes, uint32_t length) {
  if (length > kCommandAt && bytes[kCommandAt] == kVersionReply) ++versionReplies;
}

uint32_t DeviceId(const std::vector<std::wstring>& names) {
  for (uint32_t id = 0; id < names.size(); ++id)
    if (names[id].find(L"ORSA70M/") != std::wstring::npos) return id;
  ADD_FAILURE() << "the hosted device is not listed";
  return 0;
}

class WinMmHostedDevice : public ::testing::Test {
 protected:
  void SetUp() override { SetDriver(CreateDefaultDriver()); }
  void TearDown() override { SetDriver(nullptr); }
};

// The port manager lends its one receive buffer; the second reply arrives before that buffer is
// queued again, and must not be lost.
TEST_F(WinMmHostedDevice, TwoRepliesBackToBackBothReachTheOneReceiveBuffer) {
  CMidiPortManager manager;
  std::vector<std::wstring> inputs, outputs;
  manager.EnumerateInputNames(inputs);
  manager.EnumerateOutputNames(outputs);
  ASSERT_FALSE(inputs.empty());
  ASSERT_FALSE(outputs.empty());
  manager.StartInputPort(DeviceId(inputs), &CountVersionReplies, nullptr);
  manager.OpenOutputPort(DeviceId(outputs));

  ASSERT_EQ(manager.SendLongMessage(kVersionRequest, sizeof kVersionRequest), 0u);
  const auto deadline = std::chrono::steady_clock::now() + kReplyLimit;
  while (versionReplies < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(versionReplies, 2);

  manager.CloseInput();
  manager.CloseOutput();
  EXPECT_EQ(manager.MessagesInFlight(), 0u);
}

}  // namespace
}  // namespace orsa
