// Whole conversations with the device in virtual time.

#include <gtest/gtest.h>

#include <numeric>

#include "Images.h"

namespace orsa::devsim {
namespace {

using testing::Bytes;
using testing::DeviceHarness;
using testing::ImageWithVersion;
using testing::Reply;
using testing::WriteImage;

// The eighth byte of the heartbeat is the model as a character, here '1', or 0x31.
TEST(Conversation, HeartbeatRequestIsAnsweredWithTheHeartbeat) {
  DeviceHarness h({.model = '1'});
  EXPECT_EQ(h.Ask(0x70, kCommandHeartbeat),
            (std::vector<Bytes>{{0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x31, 0x00, 0xF7}}));
}

// The first heartbeat comes one full period after power-on, not at once, so 10,500 ms hold exactly
// ten.
TEST(Conversation, UnaskedHeartbeatsComeAtTheirPeriod) {
  DeviceHarness h({.heartbeatPeriod = 1000});
  h.clock.Advance(10'500);
  ASSERT_EQ(h.ports->sent.size(), 10u);
  EXPECT_EQ(h.ports->sent[0].time, 1000);
  EXPECT_EQ(h.ports->sent[9].time, 10'000);
  EXPECT_EQ(h.ports->sent[0].bytes[7], '2');
}

// Only Main's mode changes: the DSP was in update mode before the reboot and stays there, and Sub
// stays in normal mode. The three port events are the first publishing at power-on, the withdrawal
// at 0 and the return at 4000.
TEST(Conversation, MainModeChangeRebootsIntoUpdateModeAfterTheConfiguredTime) {
  DeviceConfig config{.modes = {0, 1, 0}};
  config.profile.rebootDuration = 4000;
  DeviceHarness h(config);

  EXPECT_TRUE(h.Ask(0x70, kCommandMode, 1).empty());  // no answer: Main reboots at once
  EXPECT_FALSE(h.ports->Published());
  EXPECT_FALSE(h.device->Online());

  // One millisecond short of the configured time the ports must still be gone, which pins the
  // duration exactly.
  h.clock.Advance(3999);
  EXPECT_FALSE(h.ports->Published());
  h.clock.Advance(1);
  ASSERT_TRUE(h.ports->Published());
  ASSERT_EQ(h.ports->events.size(), 3u);
  EXPECT_EQ(h.ports->events[1].time, 0);
  EXPECT_FALSE(h.ports->events[1].published);
  EXPECT_EQ(h.ports->events[2].time, 4000);
  EXPECT_EQ(h.ports->events[2].names.hostInput, "ORSA70M/ORSA70MX");
  EXPECT_EQ(h.ports->events[2].names.hostOutput, "ORSA70M/ORSA70MX");

  EXPECT_EQ(h.Ask(0x70, kCommandMode), (std::vector<Bytes>{Reply(0x70, 0x40, 1)}));
  EXPECT_EQ(h.Ask(0x71, kCommandMode), (std::vector<Bytes>{Reply(0x71, 0x40, 1)}));
  EXPECT_EQ(h.Ask(0x72, kCommandMode), (std::vector<Bytes>{Reply(0x72, 0x40, 0)}));
  EXPECT_EQ(h.device->Reboots(), 1);
}

// The version answer is due at 50 ms, but the reboot starts at 0 and the device is back at 1000.
// After 2000 ms nothing has been sent, so the pending answer was dropped and not merely postponed.
TEST(Conversation, ARequestDuringTheRebootIsLostAndItsPendingAnswerToo) {
  DeviceConfig config;
  config.profile.replyDelay = 50;
  config.profile.rebootDuration = 1000;
  DeviceHarness h(config);
  h.Ask(0x71, kCommandVersion);        // answer due at 50 ms
  h.Ask(0x70, kCommandMode, 1, 2000);  // reboots before it
  EXPECT_TRUE(h.ports->sent.empty());
  // The same request now succeeds after its 50 ms delay, so the silence before came from the
  // reboot.
  EXPECT_EQ(h.Ask(0x71, kCommandVersion, 0, 50).size(), 1u);
}

// The only port event is the publishing at power-on, so a host keeps its connection while these
// two change mode.
TEST(Conversation, DspAndSubChangeModeWithoutLeaving) {
  DeviceHarness h;
  EXPECT_EQ(h.Ask(0x72, kCommandMode, 1), (std::vector<Bytes>{Reply(0x72, 0x40, 1)}));
  EXPECT_EQ(h.Ask(0x71, kCommandMode, 1), (std::vector<Bytes>{Reply(0x71, 0x40, 1)}));
  EXPECT_EQ(h.ports->events.size(), 1u);
  EXPECT_EQ(h.device->Mode(Component::Main), kModeNormal);
}

// Erase, every block, then version, checksum result and checksum read back, for a component
// whose version is a 16-bit word and for one whose version is three digits.
TEST(Conversation, AWholeImageIsWrittenAndReadBack) {
  for (const auto& [component, version] :
       {std::pair{Component::Main, uint16_t{110}}, std::pair{Component::Dsp, uint16_t{123}}}) {
    // Erasing and writing are refused outside update mode, so the components start in it.
    DeviceHarness h({.modes = {1, 1, 1}});
    const uint8_t address = Address(component);
    const Bytes image = ImageWithVersion(component, version);

    // Erasing must also undo the earlier version and checksum. Main then reads 0x3FFF, fourteen
    // one bits, the most that the two seven-bit value bytes of a reply can carry.
    EXPECT_EQ(h.Ask(address, kCommandErase), (std::vector<Bytes>{Reply(address, 0x50, 0)}));
    // Erased flash reads back as no version.
    EXPECT_EQ(h.device->InstalledVersion(component), component == Component::Dsp ? 0 : 0x3FFF);
    EXPECT_EQ(h.Ask(address, kCommandChecksumConfirmation),
              (std::vector<Bytes>{Reply(address, 0x52, 1)}));

    // One acknowledgement value for each block, in order, where 0 means written.
    const auto acknowledgements = WriteImage(h, component, image);
    EXPECT_EQ(acknowledgements, std::vector<uint16_t>(BlockCount(component), 0));
    EXPECT_EQ(h.device->Flash(component), image);

    EXPECT_EQ(h.Ask(address, kCommandVersion), (std::vector<Bytes>{Reply(address, 0x61, version)}));
    EXPECT_EQ(h.Ask(address, kCommandChecksumConfirmation),
              (std::vector<Bytes>{Reply(address, 0x52, 0)}));
    // The 16-bit sum travels as four replies of four bits each, highest first: 0xABCD would give
    // 0xA, 0xB, 0xC and 0xD under commands 0x62 to 0x65. The first needs no mask, as the shift
    // leaves only four bits.
    const uint16_t sum = ByteSum(image);
    EXPECT_EQ(h.Ask(address, kCommandChecksum),
              (std::vector<Bytes>{
                  Reply(address, 0x62, sum >> 12), Reply(address, 0x63, (sum >> 8) & 15),
                  Reply(address, 0x64, (sum >> 4) & 15), Reply(address, 0x65, sum & 15)}));
  }
}

// Block 17 stays as the erase left it. The device must not confirm the checksum merely because the
// last block has arrived.
TEST(Conversation, AMissingBlockLeavesTheChecksumUnconfirmed) {
  DeviceHarness h({.modes = {0, 1, 0}});
  const Bytes image = ImageWithVersion(Component::Dsp, 100);
  h.Ask(0x71, kCommandErase);
  for (uint32_t block = 0; block < BlockCount(Component::Dsp); ++block) {
    if (block != 17) h.WriteBlock(Component::Dsp, block, image);
  }
  EXPECT_EQ(h.Ask(0x71, kCommandChecksumConfirmation), (std::vector<Bytes>{Reply(0x71, 0x52, 1)}));
}

// Refusals are answered with the value 1, not with silence. The old version and an erase count of
// 0 show that the flash was left alone.
TEST(Conversation, OutsideUpdateModeNothingIsErasedOrWritten) {
  DeviceHarness h({.versions = {105, 99, 100}});
  EXPECT_EQ(h.Ask(0x70, kCommandErase), (std::vector<Bytes>{Reply(0x70, 0x50, 1)}));
  EXPECT_EQ(h.Send(EncodeBulkDump("MSTR", 0, Bytes(kBlockSize, 0))),
            (std::vector<Bytes>{Reply(0x70, 0x51, 1)}));
  EXPECT_EQ(h.device->InstalledVersion(Component::Main), 105);
  EXPECT_EQ(h.device->Counters(Component::Main).erases, 0);
}

TEST(Conversation, RestartBringsDspBackInNormalModeAndRebootsMain) {
  DeviceConfig config{.modes = {1, 1, 1}};
  config.profile.restartDuration = 300;
  config.profile.rebootDuration = 2000;
  DeviceHarness h(config);

  // The DSP's answer is due at 300 ms, so nothing may have come at 299. The last millisecond is
  // spent on a request to Sub, which answers at once, ahead of the DSP's report of normal mode.
  // Sub thus keeps working while the DSP restarts.
  EXPECT_TRUE(h.Ask(0x71, kCommandRestart, 0, 299).empty());
  EXPECT_EQ(h.Ask(0x72, kCommandVersion, 0, 1),
            (std::vector<Bytes>{Reply(0x72, 0x61, 100), Reply(0x71, 0x40, 0)}));

  // Main's restart takes the ports away for the whole reboot, unlike that of the DSP.
  h.Ask(0x70, kCommandRestart);
  EXPECT_FALSE(h.ports->Published());
  h.clock.Advance(2000);
  EXPECT_TRUE(h.ports->Published());
  EXPECT_EQ(h.device->Mode(Component::Main), kModeNormal);
  EXPECT_EQ(h.device->Mode(Component::Sub), kModeUpdate);  // nobody restarted it
  EXPECT_EQ(h.Ask(0x70, kCommandHeartbeat)[0][7], '2');
}

// A request to the absent Sub gets no answer, even with its mode set in the configuration. A bulk
// dump carries a component tag and no address, so Main refuses it on behalf of the device, with
// the value 5.
TEST(Conversation, ModelOneHasNoSub) {
  DeviceHarness h({.model = '1', .modes = {0, 0, 1}});
  EXPECT_TRUE(h.Ask(0x72, kCommandMode).empty());
  EXPECT_EQ(h.Send(EncodeBulkDump("SLAV", 0, Bytes(kBlockSize, 0))),
            (std::vector<Bytes>{Reply(0x70, 0x7F, 5)}));
}

// The virtual clock counts milliseconds and the lines microseconds, so the request at 100 ms reads
// 100000 and its answer, 5 ms later, 105000. The reboot shares the time 110000 with the request
// that caused it, and the request must come first. The value 00 63 is the DSP version 99.
TEST(Conversation, TranscriptHoldsPortsAndMessagesAsSessionLines) {
  DeviceConfig config{.model = '1'};
  config.profile.replyDelay = 5;
  config.profile.rebootDuration = 1000;
  DeviceHarness h(config);
  h.clock.Advance(100);
  h.Ask(0x71, kCommandVersion, 0, 10);
  h.Ask(0x70, kCommandMode, 1, 1000);  // Main reboots: the ports go and come back

  std::vector<std::string> lines;
  for (const TranscriptEntry& entry : h.device->GetTranscript().Entries()) {
    lines.push_back(platform::session::FormatEvent(ToSessionEvent(entry, true)));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "0\t+\tORSA70M/ORSA70MX",
                       "100000\t->\tORSA70M/ORSA70MX\tF0 43 7D 10 58 32 71 21 00 00 F7",
                       "105000\t<-\tORSA70M/ORSA70MX\tF0 43 7D 10 58 32 71 61 00 63 F7",
                       "110000\t->\tORSA70M/ORSA70MX\tF0 43 7D 10 58 32 70 00 00 01 F7",
                       "110000\t-\tORSA70M/ORSA70MX",
                       "1110000\t+\tORSA70M/ORSA70MX",
                   }));
}

// With a suffix the output has its own name, so the pair gives two appearance entries before the
// first message. What the host sends is listed under the output's name.
TEST(Conversation, TranscriptNamesEachPortOfAPairWithTwoNamesAndSummarizesBulkDumps) {
  DeviceConfig config;
  config.faults.outputNameSuffix = "-out";
  DeviceHarness h(config);
  const Bytes dump = EncodeBulkDump("DSPF", 3, Bytes(kBlockSize, 0x11));
  h.Send(dump);

  const auto entries = h.device->GetTranscript().Entries();
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0].port, "ORSA70M/ORSA70MX");
  EXPECT_EQ(entries[1].kind, EventKind::kPortAppeared);
  EXPECT_EQ(entries[1].port, "ORSA70M/ORSA70MX-out");
  EXPECT_EQ(entries[2].port, "ORSA70M/ORSA70MX-out");
  // The flag chooses the form of a bulk dump: true replaces the bytes with a block summary, false
  // keeps the whole message. The transcript entry itself holds all the bytes either way.
  const platform::session::SessionEvent summary = ToSessionEvent(entries[2], true);
  ASSERT_TRUE(summary.block.has_value());
  EXPECT_EQ(*summary.block, platform::session::SummarizeBlock(3, dump));
  EXPECT_TRUE(summary.bytes.empty());
  EXPECT_EQ(ToSessionEvent(entries[2], false).bytes, dump);
}

// The delays are whole milliseconds, so the division's remainder has to be spread over the blocks.
// For the DSP's 293 blocks in 54,000 ms, 184 ms each would make only 53,912 and lose 88 ms.
TEST(TimingProfile, BlockDelaysAddUpToTheWriteDurations) {
  for (const TimingProfile& profile : {TimingProfile::Fast(), TimingProfile::Realistic()}) {
    for (Component component : {Component::Main, Component::Dsp, Component::Sub}) {
      int64_t total = 0;
      for (uint32_t block = 0; block < BlockCount(component); ++block) {
        total += profile.BlockDelay(component, block);
      }
      EXPECT_EQ(total, profile.writeDuration[Index(component)]) << profile.name;
    }
  }
  const TimingProfile realistic = TimingProfile::Realistic();
  // The order is Main, DSP, Sub, the same as in the modes and versions of the configuration.
  EXPECT_EQ(realistic.writeDuration, (std::array<platform::Millis, 3>{50'000, 54'000, 442'000}));
  EXPECT_EQ(TimingProfile::Named("instant")->BlockDelay(Component::Sub, 5), 0);
  // An unknown profile name gives no profile instead of a default one.
  EXPECT_FALSE(TimingProfile::Named("slow"));
}

TEST(Conversation, AStopAndWaitHostWritesTheDspInItsRealisticDuration) {
  DeviceHarness h({.modes = {0, 1, 0}, .profile = TimingProfile::Realistic()});
  const Bytes image = ImageWithVersion(Component::Dsp, 100);
  // The erase gets 1500 ms of its own before the start time is read, so it does not count towards
  // the write duration.
  h.Ask(0x71, kCommandErase, 0, 1500);
  const platform::Millis start = h.clock.Now();
  for (uint32_t block = 0; block < BlockCount(Component::Dsp); ++block) {
    auto replies = h.WriteBlock(Component::Dsp, block, image);
    // Steps the clock until the acknowledgement is out, and only then does the outer loop send the
    // next block. Steps of 1 ms cannot overshoot a delay in whole milliseconds; longer ones would
    // add waiting time to each block and break the exact total below. A block that is never
    // answered would keep this loop running.
    while (replies.empty()) {
      const size_t before = h.ports->sent.size();
      h.clock.Advance(1);
      if (h.ports->sent.size() > before) replies.push_back(h.ports->sent.back().bytes);
    }
    ASSERT_EQ(replies[0], Reply(0x71, 0x51, 0));
  }
  EXPECT_EQ(h.clock.Now() - start, 54'000);
}

}  // namespace
}  // namespace orsa::devsim
