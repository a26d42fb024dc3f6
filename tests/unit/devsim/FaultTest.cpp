// Each fault of the device, seen to act (and to stop acting when its count runs out).

#include <gtest/gtest.h>

#include <set>

#include "Images.h"

namespace orsa::devsim {
namespace {

using testing::Bytes;
using testing::DeviceHarness;
using testing::ImageWithVersion;
using testing::Reply;
using testing::WriteImage;

// Starts all three components in mode 1, so that a test can erase and write at once, without a
// reboot first.
DeviceConfig InUpdateMode(Faults faults) {
  DeviceConfig config{.modes = {1, 1, 1}};
  config.faults = std::move(faults);
  return config;
}

TEST(Fault, SilenceIgnoresOneKindOfOneComponentForItsCount) {
  // The count of 2 is used up only by version requests to the DSP: the first and the fourth
  // request below are swallowed, the two between them are answered and cost nothing.
  DeviceHarness h(InUpdateMode({.silences = {{Component::Dsp, RequestKind::Version, 2}}}));
  EXPECT_TRUE(h.Ask(0x71, kCommandVersion).empty());
  EXPECT_EQ(h.Ask(0x72, kCommandVersion).size(), 1u);  // other component
  EXPECT_EQ(h.Ask(0x71, kCommandMode).size(), 1u);     // other kind
  EXPECT_TRUE(h.Ask(0x71, kCommandVersion).empty());
  EXPECT_EQ(h.Ask(0x71, kCommandVersion).size(), 1u);
  // Silenced requests are counted as well: two without an answer and one with.
  EXPECT_EQ(h.device->Requests(Component::Dsp, RequestKind::Version), 3);
}

TEST(Fault, SilencedHeartbeatsStopTheUnaskedOnesToo) {
  DeviceConfig config = InUpdateMode({.silences = {{Component::Main, RequestKind::Heartbeat}}});
  config.heartbeatPeriod = 500;
  DeviceHarness h(config);
  // Ten heartbeat periods of 500 ms pass in this wait, so an empty result covers the unasked
  // heartbeats as well as the answer to this request.
  EXPECT_TRUE(h.Ask(0x70, kCommandHeartbeat, 0, 5000).empty());
}

TEST(Fault, SilencedMainModeChangeDoesNotReboot) {
  DeviceHarness h({.faults = {.silences = {{Component::Main, RequestKind::ModeChange}}}});
  h.Ask(0x70, kCommandMode, 1, 20'000);
  // The count is needed beside the check of the ports: a reboot that ended within the 20 seconds
  // would have put the ports back.
  EXPECT_EQ(h.device->Reboots(), 0);
  EXPECT_TRUE(h.ports->Published());
}

TEST(Fault, RefusedBlockIsRefusedItsNumberOfTimesThenWritten) {
  // Block 5 of Main is refused twice. Block 4 is written first to show that the fault keeps to its
  // block.
  DeviceHarness h(InUpdateMode({.refusals = {{Component::Main, 5, 2}}}));
  const Bytes image = ImageWithVersion(Component::Main, 110);
  h.Ask(0x70, kCommandErase);
  EXPECT_EQ(h.WriteBlock(Component::Main, 4, image), (std::vector<Bytes>{Reply(0x70, 0x51, 0)}));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(h.WriteBlock(Component::Main, 5, image), (std::vector<Bytes>{Reply(0x70, 0x7F, 8)}));
  }
  EXPECT_EQ(h.WriteBlock(Component::Main, 5, image), (std::vector<Bytes>{Reply(0x70, 0x51, 0)}));
  EXPECT_EQ(h.device->Counters(Component::Main).refusals, 2);
  // Block 4 and the third try of block 5; the refused tries do not count as written.
  EXPECT_EQ(h.device->Counters(Component::Main).blocksWritten, 2);
}

TEST(Fault, NonZeroResultsForEraseAcknowledgementAndChecksumConfirmation) {
  // The erase fault gives result 2 and acts once. The block fault gives 3 for block 40 alone and
  // the confirmation fault gives 4, both without a count.
  DeviceHarness h(
      InUpdateMode({.results = {{Component::Dsp, RequestKind::Erase, 2, {}, 1},
                                {Component::Dsp, RequestKind::BulkDump, 3, 40},
                                {Component::Dsp, RequestKind::ChecksumConfirmation, 4}}}));
  const Bytes image = ImageWithVersion(Component::Dsp, 100);
  EXPECT_EQ(h.Ask(0x71, kCommandErase), (std::vector<Bytes>{Reply(0x71, 0x50, 2)}));
  // An erase answered with a non-zero result has erased nothing.
  EXPECT_EQ(h.device->Counters(Component::Dsp).erases, 0);
  EXPECT_EQ(h.Ask(0x71, kCommandErase), (std::vector<Bytes>{Reply(0x71, 0x50, 0)}));

  auto acknowledgements = WriteImage(h, Component::Dsp, image);
  // One value for each block, in order. WriteImage marks any reply other than an acknowledgement
  // with 0x100, so a stray message would also break this comparison.
  std::vector<uint16_t> expected(BlockCount(Component::Dsp), 0);
  expected[40] = 3;
  EXPECT_EQ(acknowledgements, expected);
  EXPECT_EQ(h.device->Counters(Component::Dsp).failedAcknowledges, 1);
  h.WriteBlock(Component::Dsp, 40, image);  // still fails: the fault acts every time
  EXPECT_EQ(h.Ask(0x71, kCommandChecksumConfirmation), (std::vector<Bytes>{Reply(0x71, 0x52, 4)}));
}

TEST(Fault, WrongVersionAndChecksumAfterWriting) {
  Faults faults;
  faults.versionAfterWrite[Index(Component::Sub)] = 109;
  faults.checksumAfterWrite[Index(Component::Sub)] = 0xABCD;
  DeviceHarness h(InUpdateMode(faults));
  // Nothing has been written yet, so the installed version 100 is still reported; the fault shows
  // only after the image is in.
  EXPECT_EQ(h.Ask(0x72, kCommandVersion), (std::vector<Bytes>{Reply(0x72, 0x61, 100)}));
  h.Ask(0x72, kCommandErase);
  WriteImage(h, Component::Sub, ImageWithVersion(Component::Sub, 110));
  EXPECT_EQ(h.Ask(0x72, kCommandVersion), (std::vector<Bytes>{Reply(0x72, 0x61, 109)}));
  // The checksum 0xABCD travels as four replies of four bits each, highest first: 0x62 carries 0xA
  // and 0x65 carries 0xD.
  EXPECT_EQ(h.Ask(0x72, kCommandChecksum),
            (std::vector<Bytes>{Reply(0x72, 0x62, 0xA), Reply(0x72, 0x63, 0xB),
                                Reply(0x72, 0x64, 0xC), Reply(0x72, 0x65, 0xD)}));
  // The confirmation still succeeds: the false checksum changes what is reported, not this result.
  EXPECT_EQ(h.Ask(0x72, kCommandChecksumConfirmation), (std::vector<Bytes>{Reply(0x72, 0x52, 0)}));
}

TEST(Fault, AnotherModelAfterTheFinalRestart) {
  DeviceConfig config = InUpdateMode({.modelAfterRestart = '1'});
  config.profile.rebootDuration = 1000;
  DeviceHarness h(config);
  // The wait equals the reboot duration, so the device is back for the next request.
  h.Ask(0x70, kCommandMode, 1, 1000);  // the reboot into update mode keeps the model
  EXPECT_EQ(h.Ask(0x70, kCommandHeartbeat)[0][7], '2');
  h.Ask(0x70, kCommandRestart, 0, 1000);
  EXPECT_EQ(h.Ask(0x70, kCommandHeartbeat)[0][7], '1');
  // As model '1' the device has no Sub to answer at address 0x72.
  EXPECT_TRUE(h.Ask(0x72, kCommandMode).empty());
}

TEST(Fault, StuckComponentReportsItsModeWhateverItIsAsked) {
  Faults faults;
  // One component is stuck in each direction: the DSP keeps saying 1 after a restart, and Sub
  // keeps saying 0 when told to go to 1.
  faults.stuckMode[Index(Component::Dsp)] = 1;
  faults.stuckMode[Index(Component::Sub)] = 0;
  DeviceConfig config;
  config.faults = faults;
  config.profile.restartDuration = 100;
  DeviceHarness h(config);
  EXPECT_EQ(h.Ask(0x72, kCommandMode, 1), (std::vector<Bytes>{Reply(0x72, 0x40, 0)}));
  EXPECT_EQ(h.Ask(0x71, kCommandRestart, 0, 100), (std::vector<Bytes>{Reply(0x71, 0x40, 1)}));
}

TEST(Fault, NeverReturningFromTheChosenReboot) {
  // Reboots are counted from 1: the first one comes back after its 1000 ms, the second does not.
  DeviceConfig config{.faults = {.neverReturnAfterReboot = 2}};
  config.profile.rebootDuration = 1000;
  DeviceHarness h(config);
  h.Ask(0x70, kCommandMode, 1, 1000);
  EXPECT_TRUE(h.ports->Published());
  h.Ask(0x70, kCommandRestart, 0, 3'600'000);
  EXPECT_FALSE(h.ports->Published());
  // With nothing left on the clock no longer wait could bring the ports back, which the hour above
  // could not prove alone.
  EXPECT_FALSE(h.clock.HasPendingEvents());
}

TEST(Fault, PortNames) {
  struct Case {
    Faults faults;
    PortNames names;
  } cases[] = {
      {{.inputNameSuffix = "-1"}, {"ORSA70M/ORSA70MX-1", "ORSA70M/ORSA70MX"}},
      {{.inputNameSuffix = "-1", .outputNameSuffix = "-1"},
       {"ORSA70M/ORSA70MX-1", "ORSA70M/ORSA70MX-1"}},
      {{.inputWithoutOutput = true}, {"ORSA70M/ORSA70MX", ""}},
  };
  for (const Case& c : cases) {
    DeviceHarness h({.faults = c.faults});
    EXPECT_EQ(h.ports->events[0].names.hostInput, c.names.hostInput);
    EXPECT_EQ(h.ports->events[0].names.hostOutput, c.names.hostOutput);
  }
}

// What the host's reply and heartbeat handlers would take in.
bool HostWouldTake(const Bytes& m) {
  // The length is tested first, since the bytes up to index 7 are read below; the longer command
  // form checks for its 11 bytes itself.
  if (m.size() < 9 || m[0] != 0xF0 || m[1] != 0x43 || m[2] != 0x7D) return false;
  if ((m[3] >> 4) == 0x6)
    return m[4] == 0x4B && m[5] == 0x56 && m[6] == 0x5A && (m[7] == 0x31 || m[7] == 0x32);
  return (m[3] >> 4) == 0x1 && m.size() >= 11 && m[4] == 0x58 && m[5] == 0x32;
}

// Sorts by length first, then tells the two 11-byte kinds apart by bytes 3 and 5. Whatever fits
// none of these counts as garbage, so that test has to stay last.
NoiseKind KindOfNoise(const Bytes& m) {
  if (m.size() == 1) return NoiseKind::TimingClock;
  if (m.size() == 10) return NoiseKind::Short;
  if (m.size() == 11 && m[3] == 0x20) return NoiseKind::OtherClass;
  if (m.size() == 11 && m[5] == 0x33) return NoiseKind::OtherModelBytes;
  return NoiseKind::Garbage;
}

TEST(Fault, NoiseOfEveryKindGoesBeforeRepliesAndCannotPassForOne) {
  // At rate 1.0 every reply has noise before it. The fixed seed makes the 60 draws the same in
  // each run, so finding all kinds is not left to luck.
  DeviceHarness h({.faults = {.noiseRate = 1.0, .noiseSeed = 3}});
  std::set<NoiseKind> kinds;
  for (int i = 0; i < 60; ++i) {
    const auto sent = h.Ask(0x71, kCommandVersion);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(HostWouldTake(sent[0]));
    EXPECT_EQ(sent[1], Reply(0x71, 0x61, 99));
    kinds.insert(KindOfNoise(sent[0]));
  }
  EXPECT_EQ(kinds.size(), static_cast<size_t>(kNoiseKinds));
}

TEST(Fault, NoiseAtItsRate) {
  DeviceHarness h({.faults = {.noiseRate = 0.25, .noiseSeed = 11}});
  size_t sent = 0;
  for (int i = 0; i < 400; ++i) sent += h.Ask(0x70, kCommandMode).size();
  // Each request has one reply, so what exceeds 400 is noise. The tolerance allows from 76 to 124
  // noise messages.
  EXPECT_NEAR(static_cast<double>(sent - 400) / 400, 0.25, 0.06);
}

TEST(Fault, LateDuplicateOfAReply) {
  DeviceHarness h({.faults = {.duplicates = {{kReplyVersion, 1500, 1}}}});
  EXPECT_EQ(h.Ask(0x71, kCommandVersion).size(), 1u);
  EXPECT_EQ(h.Ask(0x70, kCommandMode, 0, 1499).size(), 1u);
  // The 1499 ms above and this one make up the delay of 1500. The answer to this request goes out
  // before the clock moves, so it comes ahead of the duplicate.
  EXPECT_EQ(h.Ask(0x70, kCommandMode, 0, 1),
            (std::vector<Bytes>{Reply(0x70, 0x40, 0), Reply(0x71, 0x61, 99)}));
  EXPECT_EQ(h.Ask(0x71, kCommandVersion, 0, 5000).size(), 1u);  // only once
}

}  // namespace
}  // namespace orsa::devsim
