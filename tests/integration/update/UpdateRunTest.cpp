// Whole update runs against the simulated device: what is selected, in which order the components
// are switched and written, how each block goes out, and how the checks after writing end a run.

#include <cmath>
#include <utility>

#include "engine/ErrorCodes.h"
#include "engine/UpdatePhase.h"
#include "tests/common/firmware/TestImages.h"
#include "tests/common/update/UpdateFixture.h"

namespace orsa::testing {
namespace {

using devsim::Component;
using devsim::DeviceConfig;

// The run tests power on a device with chosen versions and modes, connect, run the engine and read
// the outcome from the messages the device received, its flash, modes and erase counts, and the
// window's posts. One selection rule underlies the expectations: Main is rewritten in every
// successful run, DSP and Sub only when behind their image or in update mode. Order matters in the
// setup: replaced images must be in place before Connect, which loads them, while faults are set
// after it so that the connection itself succeeds.
constexpr uint8_t kModeCommand = 0x00;
constexpr uint8_t kEraseCommand = 0x10;
constexpr uint8_t kChecksumConfirmationCommand = 0x12;
constexpr uint8_t kRestartCommand = 0x13;
constexpr uint8_t kChecksumCommand = 0x22;
constexpr uint8_t kChangeToUpdate = 1;
// Bulk-dump message lengths of a whole block and of the two tail blocks.
constexpr size_t kWholeBlockMessage = 532;
// The three lengths fit 20 bytes plus eight for every started group of seven data bytes: 448 bytes
// make 64 groups and 532, 384 make 55 and 460, 256 make 37 and 316.
constexpr size_t kLargeTailMessage = 460;  // 384 bytes
constexpr size_t kDspTailMessage = 316;    // 256 bytes

// The versions of the shipped images.
constexpr uint16_t kImageWordVersion = 110;
constexpr uint16_t kImageDspVersion = 100;

// Model '1' has only Main and DSP, so the third version is a filler.
DeviceConfig ModelOne(uint16_t main, uint16_t dsp) {
  DeviceConfig config;
  config.model = '1';
  config.versions = {main, dsp, 0};
  return config;
}

// The model is left at the configuration's default, which has to be '2' for Sub to exist. Mode 0
// is normal and 1 is update mode.
DeviceConfig ModelTwo(std::array<uint16_t, 3> versions, std::array<int, 3> modes = {0, 0, 0}) {
  DeviceConfig config;
  config.versions = versions;
  config.modes = modes;
  return config;
}

// Appends rather than assigns, so that successive calls build the sequence of a run in writing
// order. Each component ends in exactly one shorter tail message.
void AppendBlocks(std::vector<size_t>& lengths, int wholeBlocks, size_t tail) {
  lengths.insert(lengths.end(), wholeBlocks, kWholeBlockMessage);
  lengths.push_back(tail);
}

class UpdateRunTest : public UpdateFixture {};

// The versions 100, 99 and 100 are all behind the images' 110, 100 and 110, so every component is
// marked.
TEST_F(UpdateRunTest, ModelTwoWithAllMarkedSwitchesFromSubAndWritesFromMain) {
  PowerOn(ModelTwo({100, 99, 100}));
  Connect();
  ASSERT_TRUE(Run());

  // Main comes last here and in the restart below because its switch and its restart reboot the
  // whole device; writing goes the other way round.
  EXPECT_EQ(CommandsSent(kModeCommand, kChangeToUpdate),
            (std::vector<uint8_t>{kAddressSub, kAddressDsp, kAddressMain}));
  EXPECT_EQ(CommandsSent(kEraseCommand),
            (std::vector<uint8_t>{kAddressMain, kAddressDsp, kAddressSub}));
  EXPECT_EQ(CommandsSent(kRestartCommand),
            (std::vector<uint8_t>{kAddressSub, kAddressDsp, kAddressMain}));

  // Main and Sub: 2486 blocks of 448 bytes and one of 384; DSP: 292 and one of 256.
  std::vector<size_t> expected;
  // In data bytes this is 2486 * 448 + 384 = 1,114,112 for Main and Sub, and 292 * 448 + 256 =
  // 131,072 for the DSP.
  AppendBlocks(expected, 2486, kLargeTailMessage);
  AppendBlocks(expected, 292, kDspTailMessage);
  AppendBlocks(expected, 2486, kLargeTailMessage);
  EXPECT_EQ(BulkDumpLengths(), expected);

  for (const Component c : {Component::Main, Component::Dsp, Component::Sub}) {
    const int32_t kind = devsim::Index(c);
    SCOPED_TRACE(kind);
    EXPECT_EQ(Device().Flash(c), Image(kind).bytes);
    EXPECT_EQ(Device().Mode(c), 0);
    EXPECT_EQ(Installed(kind).version, Image(kind).version);
    EXPECT_EQ(Installed(kind).checksum, Image(kind).checksum);
  }
  // One 0 for each component switched, then 1, 2, 3 (erasing, writing, confirming) for each one
  // written, and a single 4 and 5 for the common restart.
  EXPECT_EQ(window.Values(kNotifyPhase),
            (std::vector<int32_t>{0, 0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(window.Values(kNotifyInformation).empty());
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(MidiPortManager().InputRunning());  // the run ends with the ports closed
}

TEST_F(UpdateRunTest, ModelOneWithDspUpToDateRewritesMainOnlyAndReportsEachStep) {
  PowerOn(ModelOne(100, kImageDspVersion));
  Connect();
  ASSERT_TRUE(Run());

  EXPECT_EQ(CommandsSent(kEraseCommand), std::vector<uint8_t>{kAddressMain});
  EXPECT_EQ(CommandsSent(kRestartCommand), std::vector<uint8_t>{kAddressMain});
  for (const devsim::TranscriptEntry& entry : Device().GetTranscript().Entries()) {
    // Only the 11-byte messages are examined, which also keeps the index of the address byte in
    // range.
    if (entry.kind == devsim::EventKind::kToDevice && entry.bytes.size() == 11) {
      EXPECT_NE(entry.bytes[6], kAddressSub) << "no Sub step on a two-component model";
    }
  }

  // Everything but the overall figures, which interleave.
  std::vector<std::pair<uint32_t, int32_t>> steps;
  // The range test relies on the numeric order of the notification codes: the overall percentage
  // and the remaining time must lie outside it, or their posts would break the exact comparison
  // below.
  for (const RecordedPost& post : window.posts) {
    if (post.message == UM_NOTIFY && post.wparam >= kNotifyPhase &&
        post.wparam <= kNotifyInstalledVersion) {
      steps.emplace_back(static_cast<uint32_t>(post.wparam), static_cast<int32_t>(post.lparam));
    }
  }
  // These five posts precede the first block, so the post for block n stands at index 5 + n.
  std::vector<std::pair<uint32_t, int32_t>> expected = {{kNotifyPhase, kPhaseRebooting},
                                                        {kNotifyComponentProgress, 0},
                                                        {kNotifyCurrentComponent, 0},
                                                        {kNotifyPhase, kPhaseErasing},
                                                        {kNotifyPhase, kPhaseWriting}};
  constexpr int kMainBlocks = 2486;
  // The percentage is rounded to the nearest whole number and posted for every whole block, even
  // when it repeats the one before. Block 12 gives 0.48 and shows 0, block 13 gives 0.52 and shows
  // 1, block 2474 gives 99.52 and shows 100.
  for (int n = 0; n < kMainBlocks; ++n) {
    expected.emplace_back(kNotifyComponentProgress,
                          static_cast<int32_t>(std::floor(n * 100.0 / kMainBlocks + 0.5)));
  }
  // The closing 100 is also what the formula gives for n = 2486, the tail block.
  expected.insert(expected.end(), {{kNotifyComponentProgress, 100},
                                   {kNotifyPhase, kPhaseConfirming},
                                   {kNotifyInstalledVersion, kImageWordVersion},
                                   {kNotifyPhase, kPhaseRestarting},
                                   {kNotifyPhase, kPhaseRestartConfirming}});
  EXPECT_EQ(steps, expected);
  // Blocks 12 and 13 show 0 and 1, block 2474 already 100.
  EXPECT_EQ(expected[5 + 12].second, 0);
  EXPECT_EQ(expected[5 + 13].second, 1);
  EXPECT_EQ(expected[5 + 2474].second, 100);
  // The overall figures are checked only for having been posted at all.
  EXPECT_FALSE(window.Values(kNotifyOverallPercent).empty());
  EXPECT_FALSE(window.Values(kNotifyRemainingTime).empty());
}

struct UpdateModeCase {
  const char* name;
  std::array<int, 3> modes;
  Component rewritten;
  Component kept;
};

class ComponentInUpdateModeTest : public UpdateFixture,
                                  public ::testing::WithParamInterface<UpdateModeCase> {};

// All versions equal the images', so update mode alone makes the device count as not up to date
// and marks the component. Main, in normal mode and current, is rewritten along with it.
TEST_P(ComponentInUpdateModeTest, IsRewrittenAtTheImagesVersion) {
  PowerOn(ModelTwo({kImageWordVersion, kImageDspVersion, kImageWordVersion}, GetParam().modes));
  Connect();
  EXPECT_FALSE(engine->IsUpToDate());
  ASSERT_TRUE(Run());
  EXPECT_EQ(Erases(Component::Main), 1);
  EXPECT_EQ(Erases(GetParam().rewritten), 1);
  EXPECT_EQ(Erases(GetParam().kept), 0);
  EXPECT_EQ(Device().Mode(GetParam().rewritten), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentInUpdateModeTest,
    ::testing::Values(UpdateModeCase{"Dsp", {0, 1, 0}, Component::Dsp, Component::Sub},
                      UpdateModeCase{"Sub", {0, 0, 1}, Component::Sub, Component::Dsp}),
    [](const auto& info) { return std::string(info.param.name); });

struct UpToDateCase {
  const char* name;
  std::array<uint16_t, 3> versions;
  std::array<int, 3> modes;
  bool upToDate;
};

class UpToDateTest : public UpdateFixture, public ::testing::WithParamInterface<UpToDateCase> {};

// IsUpToDate only answers whether there is anything to do; it does not hold the run back. Even
// when everything agrees, a run erases Main once and leaves DSP and Sub alone.
TEST_P(UpToDateTest, ComparesEveryComponentAndTheRunStillRewritesMain) {
  PowerOn(ModelTwo(GetParam().versions, GetParam().modes));
  Connect();
  EXPECT_EQ(engine->IsUpToDate(), GetParam().upToDate);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Erases(Component::Main), 1);
  EXPECT_EQ(Erases(Component::Dsp), 0);
  EXPECT_EQ(Erases(Component::Sub), 0);
}

// The last row shows that equal versions are not enough: a component in update mode counts as not
// up to date.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpToDateTest,
    ::testing::Values(
        UpToDateCase{
            "AllAgree", {kImageWordVersion, kImageDspVersion, kImageWordVersion}, {0, 0, 0}, true},
        UpToDateCase{
            "OnlyMainDiffers", {109, kImageDspVersion, kImageWordVersion}, {0, 0, 0}, false},
        UpToDateCase{"MainInUpdateMode",
                     {kImageWordVersion, kImageDspVersion, kImageWordVersion},
                     {1, 0, 0},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// Main is written before the DSP and Sub after it, so a refusal by the DSP leaves Main complete at
// the new version and Sub untouched.
TEST_F(UpdateRunTest, DeletionAnswerOneEndsTheRunBeforeAnyBlockAndKeepsEarlierComponents) {
  PowerOn(ModelTwo({100, 99, 100}));
  Connect();
  devsim::Faults faults;
  faults.results.push_back({Component::Dsp, devsim::RequestKind::Erase, 1, {}, devsim::kAlways});
  Device().SetFaults(faults);

  EXPECT_FALSE(Run());
  EXPECT_EQ(Errors(), std::vector<int32_t>{error::kFirmwareDeletion});
  EXPECT_EQ(BulkDumps(Component::Dsp), 0);
  EXPECT_EQ(Erases(Component::Sub), 0);
  EXPECT_EQ(Device().Flash(Component::Main), Image(0).bytes);
  EXPECT_EQ(Device().InstalledVersion(Component::Main), kImageWordVersion);
}

TEST_F(UpdateRunTest, OtherVersionReadBackEndsTheRunWithoutChecksumExchange) {
  PowerOn(ModelTwo({100, 99, 100}));
  Connect();
  devsim::Faults faults;
  // 111 is above the image's 110, so the check has to be for equality; accepting any version at
  // least as new would let this run pass.
  faults.versionAfterWrite[0] = 111;
  Device().SetFaults(faults);

  EXPECT_FALSE(Run());
  EXPECT_EQ(Errors(), std::vector<int32_t>{error::kFirmwareVersion});
  EXPECT_TRUE(CommandsSent(kChecksumConfirmationCommand).empty());
  EXPECT_TRUE(CommandsSent(kChecksumCommand).empty());
  // The version read back is stored before it is compared, so the record shows 111 although the
  // run fails, while the window is told of a version only after a match.
  EXPECT_EQ(Installed(0).version, 111);
  EXPECT_TRUE(window.Values(kNotifyInstalledVersion).empty());
}

// Unlike a wrong version, a wrong checksum only posts an information message. The run goes on
// through DSP and Sub and still succeeds.
TEST_F(UpdateRunTest, DeviceChecksumIsAssembledFromItsNibblesAndAMismatchIsShownWithoutFailing) {
  PowerOn(ModelTwo({100, 99, 100}));
  Connect();
  devsim::Faults faults;
  // Sent as the replies 0x62 0x0A, 0x63 0x0B, 0x64 0x0C, 0x65 0x0D.
  faults.checksumAfterWrite[0] = 0xABCD;
  Device().SetFaults(faults);

  ASSERT_TRUE(Run());
  EXPECT_EQ(Installed(0).checksum, 0xABCD);
  EXPECT_EQ(window.Values(kNotifyInformation),
            std::vector<int32_t>{information::kChecksumUnmatched});
  EXPECT_EQ(Installed(1).checksum, Image(1).checksum);
  EXPECT_EQ(Installed(2).checksum, Image(2).checksum);
  EXPECT_EQ(Device().Flash(Component::Sub), Image(2).bytes);
}

// A component whose image is missing or shorter than its descriptor's size is not erased.
TEST_F(UpdateRunTest, ShortImageStopsTheRunBeforeItsComponentIsErased) {
  // Main's image is complete and the DSP's is 22 short of its size. The size is checked component
  // by component, so Main has already been rewritten when the run stops.
  TestImages images;
  images.images[149] = TestImages::WordImage(kImageWordVersion, 3);
  images.images[148] = TestImages::DspImage("100", 5, resources::kDspImageSize - 22);
  PowerOn(ModelOne(100, 99));
  Connect();

  EXPECT_FALSE(Run());
  EXPECT_EQ(Errors(), std::vector<int32_t>{error::kFirmwareInfo});
  EXPECT_EQ(Erases(Component::Main), 1);
  EXPECT_EQ(Erases(Component::Dsp), 0);
  EXPECT_EQ(BulkDumps(Component::Dsp), 0);
}

TEST_F(UpdateRunTest, NoImagesLoadedStopsTheRunBeforeAnyErase) {
  PowerOn(ModelTwo({100, 99, 100}));
  Connect();
  // Destroyed after Connect, which would otherwise load the images again.
  DestroyFirmwareImageTable();

  EXPECT_FALSE(Run());
  EXPECT_EQ(Errors(), std::vector<int32_t>{error::kFirmwareInfo});
  EXPECT_TRUE(CommandsSent(kEraseCommand).empty());
}

TEST_F(UpdateRunTest, DescriptorsExistOnlyForTheModelsComponents) {
  // A result of 0 means found and 1 not found. Failing cases follow successful ones, so a
  // descriptor left over from the previous selection would be noticed. The block counts are the
  // whole blocks without the tail: 0x9B6 is 2486 and 0x124 is 292.
  const struct {
    int32_t model;
    int32_t kind;
    int32_t result;
    int32_t blocks;
  } cases[] = {{'1', 0, 0, 0x9B6}, {'1', 1, 0, 0x124}, {'1', 2, 1, 0}, {'2', 2, 0, 0x9B6},
               {'2', 3, 1, 0},     {'3', 0, 1, 0},     {-1, 0, 1, 0},  {'2', -1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << " " << c.kind);
    EXPECT_EQ(engine->SelectDescriptor(c.model, c.kind), c.result);
    if (c.result == 0) {
      ASSERT_NE(engine->currentDescriptor, nullptr);
      EXPECT_EQ(engine->currentDescriptor->blockCount, c.blocks);
    } else {
      EXPECT_EQ(engine->currentDescriptor, nullptr);
    }
  }
}

// The worker returns 0 whether the run succeeds, fails or does not start; the outcome is in the
// last post, with wparam 1 for success and 0 for failure.
TEST_F(UpdateRunTest, WorkerPostsTheRunsResultAndNothingWithoutAWindow) {
  PowerOn(ModelOne(100, 99));
  Connect();
  // Without a window the device must be left connected and unchanged, as the next call runs
  // without a new Connect.
  EXPECT_EQ(UpdateWorker(nullptr), 0u);
  EXPECT_EQ(Erases(Component::Main), 0);

  window.posts.clear();
  EXPECT_EQ(UpdateWorker(&window), 0u);
  ASSERT_FALSE(window.posts.empty());
  EXPECT_EQ(window.posts.back().message, UM_UPDATE_RESULT);
  EXPECT_EQ(window.posts.back().wparam, 1u);
  EXPECT_EQ(Erases(Component::Main), 1);

  // The run closed the ports, so a second one fails; its result is posted even while the
  // window closes.
  engine->cancelFlag = true;
  window.posts.clear();
  EXPECT_EQ(UpdateWorker(&window), 0u);
  ASSERT_FALSE(window.posts.empty());
  EXPECT_EQ(window.posts.back().message, UM_UPDATE_RESULT);
  EXPECT_EQ(window.posts.back().wparam, 0u);
}

}  // namespace
}  // namespace orsa::testing
