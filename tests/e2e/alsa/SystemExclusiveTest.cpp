// System Exclusive through the ALSA backend, both ways, as the kernel carries it: a device's long
// message comes in 256-byte pieces (with any real-time byte of its line between two of them) and
// must reach the port manager's handler whole; the updater's long message goes out as one event.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/e2e/alsa/AlsaBackendFixture.h"

namespace orsa::testing {
namespace {

using fakealsa::RealTimeInsert;

constexpr uint8_t kActiveSensing = 0xFE;
constexpr uint8_t kClock = 0xF8;
constexpr size_t kWholeBlock = 532;  // a bulk dump of a whole block
constexpr size_t kCommand = 11;

struct FromDeviceCase {
  const char* label;
  size_t length;
  std::optional<RealTimeInsert> insert;
};

void PrintTo(const FromDeviceCase& c, std::ostream* os) {
  *os << c.label;
}

class FromDeviceTest : public AlsaBackendFixture,
                       public ::testing::WithParamInterface<FromDeviceCase> {};

TEST_P(FromDeviceTest, ReachesThePortManagersHandlerWhole) {
  const int device = AddDevice();
  ASSERT_TRUE(OpenDevice());

  const std::vector<uint8_t> message = SysEx(GetParam().length);
  // A command after it shows when everything before has come through, however it came.
  const std::vector<uint8_t> after = SysEx(kCommand, 0x40);
  fakealsa::EmitFromDevice({device, 0}, message, GetParam().insert);
  fakealsa::EmitFromDevice({device, 0}, after);

  ASSERT_TRUE(received.WaitFor(
      [&](const auto& pieces) { return !pieces.empty() && pieces.back() == after; }));
  std::vector<uint8_t> expected = message;
  expected.insert(expected.end(), after.begin(), after.end());
  EXPECT_EQ(received.Bytes(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, FromDeviceTest,
    ::testing::Values(FromDeviceCase{"Command", kCommand, std::nullopt},
                      FromDeviceCase{"OnePieceAndPartOfAnother", 300, std::nullopt},
                      FromDeviceCase{"WholeBlock", kWholeBlock, std::nullopt},
                      FromDeviceCase{"ActiveSensingBetweenTheFirstTwoPieces", kWholeBlock,
                                     RealTimeInsert{256, kActiveSensing}},
                      FromDeviceCase{"ClockBeforeTheLastPiece", kWholeBlock,
                                     RealTimeInsert{512, kClock}}),
    [](const ::testing::TestParamInfo<FromDeviceCase>& info) { return info.param.label; });

using ToDeviceTest = AlsaBackendFixture;

TEST_F(ToDeviceTest, MessagesSentByTheUpdaterReachTheDeviceIntactAndInOrder) {
  AddDevice();
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(MidiPortManager().OutputOpen());

  const std::vector<std::vector<uint8_t>> messages = {SysEx(kWholeBlock), SysEx(kCommand, 0x20),
                                                      SysEx(kWholeBlock, 0x30)};
  for (const auto& message : messages) {
    EXPECT_EQ(
        MidiPortManager().SendLongMessage(message.data(), static_cast<uint32_t>(message.size())),
        platform::midi::kNoError);
  }
  ASSERT_TRUE(atDevice.WaitForPieces(messages.size()));
  EXPECT_EQ(atDevice.Pieces(), messages);
}

}  // namespace
}  // namespace orsa::testing
