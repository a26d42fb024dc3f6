// Many update runs in virtual time, each against a fresh device in a random state with one random
// fault and random noise between its messages: every run ends in success or in the error its
// fault calls for, within a bounded time, and a clean run afterwards completes the update.

#include <random>
#include <stdexcept>

#include "engine/ErrorCodes.h"
#include "tests/common/update/UpdateFixture.h"

namespace orsa::testing {
namespace {

using devsim::Component;
using devsim::Faults;
using devsim::RequestKind;

constexpr int kRuns = 240;
// The runs are dealt to this many parts, which CTest runs side by side (the whole takes minutes
// under the sanitizers); each run has a seed of its own, so it replays the same in any part.
constexpr int kParts = 8;
constexpr uint32_t kSeed = 20261215;
// The longest run that ends by itself: four refusal windows of 10 s, the two reboot waits and
// the 30 s deletion wait stay well below it; a lost device is given up on before it.
constexpr platform::Millis kLongestRun = 5 * 60 * 1000;

enum class FaultKind {
  None,
  HeartbeatSilence,
  VersionSilence,
  ModeSilence,
  RestartSilence,
  EraseSilence,
  BlockSilence,
  ChecksumConfirmationSilence,
  ChecksumSilence,
  StuckInNormalMode,
  EraseRefused,
  BlockNotWritten,
  ChecksumResult,
  OtherVersion,
  OtherChecksum,
  OtherModel,
  Refusals,
  SendFails,
  NeverBack,
  ForeignException,
  Count
};

class UpdateSoakTest : public UpdateFixture, public ::testing::WithParamInterface<int> {
 protected:
  template <typename T>
  T Pick(T low, T high) {
    return static_cast<T>(std::uniform_int_distribution<int64_t>(low, high)(random_));
  }

  // Sets up the device and the fault of one run; returns the error the run must end in (0:
  // success).
  int32_t Prepare(FaultKind kind) {
    devsim::DeviceConfig config;
    config.model = Pick(0, 1) == 0 ? '1' : '2';
    components_ = devsim::ComponentCountOfModel(config.model);
    // Every component older than its image, so that every fault meets a run that reaches it; DSP
    // and Sub may be left in update mode by an earlier run, Main too unless the fault needs its
    // switch into update mode.
    const bool mainMayBeInUpdateMode =
        kind != FaultKind::StuckInNormalMode && kind != FaultKind::NeverBack;
    for (int k = 0; k < components_; ++k) {
      config.versions[k] = Pick<uint16_t>(1, 99);
      config.modes[k] = (k != 0 || mainMayBeInUpdateMode) && Pick(0, 3) == 0 ? 1 : 0;
    }
    config.faults.noiseRate = Pick(0, 2) * 0.1;
    config.faults.noiseSeed = Pick<uint32_t>(1, 1000000);
    PowerOn(config);
    Device().GetTranscript().SetKeeping(false);
    Connect();

    const auto component = static_cast<Component>(Pick(0, components_ - 1));
    const auto secondary = static_cast<Component>(Pick(1, components_ - 1));
    const auto lastBlock = static_cast<uint32_t>(devsim::BlockCount(component) - 1);
    Faults faults;
    int32_t code = 0;
    switch (kind) {
      case FaultKind::None:
      case FaultKind::Count:
        break;
      case FaultKind::HeartbeatSilence:
        faults.silences.push_back({Component::Main, RequestKind::Heartbeat, devsim::kAlways});
        code = error::kNoHeartbeat;
        break;
      case FaultKind::VersionSilence:
        faults.silences.push_back({component, RequestKind::Version, devsim::kAlways});
        code = error::kNoVersionReply;
        break;
      case FaultKind::ModeSilence:
        faults.silences.push_back({component, RequestKind::ModeConfirmation, devsim::kAlways});
        code = error::kNoModeReply;
        break;
      case FaultKind::RestartSilence:
        faults.silences.push_back({secondary, RequestKind::Restart, devsim::kAlways});
        code = error::kNoModeReport;
        break;
      case FaultKind::EraseSilence:
        faults.silences.push_back({component, RequestKind::Erase, devsim::kAlways});
        code = error::kNoDeletionReply;
        break;
      case FaultKind::BlockSilence:
        faults.silences.push_back({component, RequestKind::BulkDump, devsim::kAlways});
        code = error::kNoBulkDumpReply;
        break;
      case FaultKind::ChecksumConfirmationSilence:
        faults.silences.push_back({component, RequestKind::ChecksumConfirmation, devsim::kAlways});
        code = error::kNoChecksumConfirmationReply;
        break;
      case FaultKind::ChecksumSilence:
        faults.silences.push_back({component, RequestKind::Checksum, devsim::kAlways});
        code = error::kNoChecksumReply;
        break;
      case FaultKind::StuckInNormalMode:
        faults.stuckMode[devsim::Index(secondary)] = 0;
        code = error::kChangeDeviceMode;
        break;
      case FaultKind::EraseRefused:
        faults.results.push_back(
            {component, RequestKind::Erase, Pick<uint8_t>(1, 127), {}, devsim::kAlways});
        code = error::kFirmwareDeletion;
        break;
      case FaultKind::BlockNotWritten:
        faults.results.push_back({component, RequestKind::BulkDump, Pick<uint8_t>(1, 127),
                                  Pick<uint32_t>(0, lastBlock), devsim::kAlways});
        code = error::kFirmwareWriting;
        break;
      case FaultKind::ChecksumResult:
        faults.results.push_back({component,
                                  RequestKind::ChecksumConfirmation,
                                  Pick<uint8_t>(1, 127),
                                  {},
                                  devsim::kAlways});
        code = error::kChecksumResult;
        break;
      case FaultKind::OtherVersion:
        faults.versionAfterWrite[devsim::Index(component)] =
            static_cast<uint16_t>(Image(devsim::Index(component)).version + Pick(1, 50));
        code = error::kFirmwareVersion;
        break;
      case FaultKind::OtherChecksum:
        faults.checksumAfterWrite[devsim::Index(component)] =
            static_cast<uint16_t>(Image(devsim::Index(component)).checksum + Pick(1, 0xFFFE));
        break;
      case FaultKind::OtherModel:
        faults.modelAfterRestart = components_ == 2 ? '2' : '1';
        code = error::kModelUnmatched;
        break;
      case FaultKind::Refusals: {
        // Three resends at most: a block refused four times is given up.
        const int times = Pick(1, 4);
        faults.refusals.push_back({component, Pick<uint32_t>(0, lastBlock), times});
        code = times > 3 ? error::kNoBulkDumpReply : 0;
        break;
      }
      case FaultKind::SendFails:
        driver->sendResult = platform::midi::kError;
        code = error::kMidiSend;
        break;
      case FaultKind::NeverBack:
        faults.neverReturnAfterReboot = Pick(1, 2);
        clock.Post(Pick(1000, 200000), [this] { engine->cancelFlag = true; });
        code = error::kNoHeartbeat;
        break;
      case FaultKind::ForeignException:
        driver->onInputCount = [] { throw std::runtime_error("port listing failed"); };
        code = error::kUnexpected;
        break;
    }
    Device().SetFaults(faults);
    return code;
  }

  void ClearFaults() {
    Device().SetFaults({});
    driver->sendResult.reset();
    driver->onInputCount = nullptr;
    engine->cancelFlag = false;
    if (!Device().Online()) Device().PowerOn();
  }

  // A fresh engine for every device: its update marks last as long as it does.
  void RenewEngine() {
    device.reset();
    DestroyUpdateEngine();
    engine = &GetUpdateEngine();
  }

  std::mt19937 random_;
  int components_ = 0;
};

TEST_P(UpdateSoakTest, EveryRunEndsInItsOutcomeAndACleanRunCompletes) {
  for (int run = GetParam(); run < kRuns; run += kParts) {
    const auto kind = static_cast<FaultKind>(run % static_cast<int>(FaultKind::Count));
    SCOPED_TRACE(::testing::Message() << "run " << run << " fault " << static_cast<int>(kind));
    random_.seed(kSeed + static_cast<uint32_t>(run));
    RenewEngine();
    const int32_t code = Prepare(kind);

    const platform::Millis start = clock.Now();
    const bool updated = Run();
    EXPECT_LE(clock.Now() - start, kLongestRun);
    if (code == 0) {
      EXPECT_TRUE(updated);
      EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    } else {
      EXPECT_FALSE(updated);
      EXPECT_EQ(Errors(), std::vector<int32_t>{code});
    }

    ClearFaults();
    Connect();
    ASSERT_TRUE(Run()) << "clean run: " << ::testing::PrintToString(Errors());
    const int components = devsim::ComponentCountOfModel(Device().ModelCharacter());
    for (int k = 0; k < components; ++k) {
      EXPECT_EQ(Device().InstalledVersion(static_cast<Component>(k)), Image(k).version);
      EXPECT_EQ(Device().Mode(static_cast<Component>(k)), 0);
    }
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, UpdateSoakTest, ::testing::Range(0, kParts));

}  // namespace
}  // namespace orsa::testing
