// Every error an update run can end in, each caused by a fault of the simulated device (or of the
// transport, or of the loaded images); after each, the fault is removed and a second run against
// the same device completes the update: nothing is lost, and what was left in update mode is
// rewritten.

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/ErrorCodes.h"
#include "tests/common/update/UpdateFixture.h"

namespace orsa::testing {
namespace {

using devsim::Component;
using devsim::Faults;
using devsim::RequestKind;

// Each row pairs an error code with an injector, and one parameterized test plays both runs. The
// injector connects a healthy default device and only then breaks it, so the fault meets the run
// and not the connection. After the failure the test undoes the device faults and both driver
// overrides together and connects again without powering the device on anew, so flash and modes
// carry over into the second run. FaultCase holds a function on the fixture while the fixture
// takes FaultCase as its parameter, which is why the fixture is declared ahead.
class FaultRecoveryTest;

struct FaultCase {
  // Becomes the end of the test's name, so it must be unique among the rows and hold only letters,
  // digits and underscores.
  const char* name;
  int32_t code;
  // Connects to the device as the faulty run finds it, then injects the fault.
  std::function<void(FaultRecoveryTest&)> inject;
  // False leaves the erase counts unchecked; it does not claim that something was erased.
  bool erasesNothing = false;
};

class FaultRecoveryTest : public UpdateFixture, public ::testing::WithParamInterface<FaultCase> {
 public:
  void ConnectFresh() {
    PowerOn({});
    Connect();
  }
  void SetFaults(std::function<void(Faults&)> shape) {
    ConnectFresh();
    Faults faults;
    shape(faults);
    Device().SetFaults(faults);
  }
  void FailSends() {
    ConnectFresh();
    driver->sendResult = platform::midi::kError;
  }
  // The run first lists the ports again when Main has rebooted into update mode, so the exception
  // strikes before the first erase.
  void FailPortListing() {
    ConnectFresh();
    driver->onInputCount = [] { throw std::runtime_error("port listing failed"); };
  }
  // The Connect before the second run loads the images again; without that it would fail as the
  // first did.
  void LoseImages() {
    ConnectFresh();
    DestroyFirmwareImageTable();
  }
  void SwapForOtherModel() {
    ConnectFresh();
    // What the table would hold had the model '1' device the window connected to been swapped
    // for this model '2' device before the update was started.
    ASSERT_TRUE(FirmwareImageTable().LoadImages('1'));
  }
};

TEST_P(FaultRecoveryTest, EndsInItsErrorAndTheNextRunCompletesTheUpdate) {
  const FaultCase& c = GetParam();
  c.inject(*this);
  ASSERT_FALSE(Run());
  // Comparing the whole list also rules out a further error shown after the expected one.
  EXPECT_EQ(Errors(), std::vector<int32_t>{c.code});
  if (c.erasesNothing) {
    for (const Component comp : {Component::Main, Component::Dsp, Component::Sub}) {
      EXPECT_EQ(Erases(comp), 0);
    }
  }

  Device().SetFaults({});
  driver->sendResult.reset();
  driver->onInputCount = nullptr;
  const int components = devsim::ComponentCountOfModel(Device().ModelCharacter());
  std::array<bool, 3> leftInUpdateMode{};
  std::array<int, 3> erasesBefore{};
  // The erase counters go on counting over both runs, so the second run can only be judged against
  // values taken here.
  for (int k = 0; k < components; ++k) {
    leftInUpdateMode[k] = Device().Mode(static_cast<Component>(k)) == 1;
    erasesBefore[k] = Erases(static_cast<Component>(k));
  }

  Connect();
  ASSERT_TRUE(Run()) << "errors " << ::testing::PrintToString(Errors());
  for (int k = 0; k < components; ++k) {
    const auto comp = static_cast<Component>(k);
    SCOPED_TRACE(k);
    EXPECT_EQ(Device().Flash(comp), Image(k).bytes);
    EXPECT_EQ(Device().InstalledVersion(comp), Image(k).version);
    EXPECT_EQ(Device().Mode(comp), 0);
    // A component found in update mode must be erased again, even if the failed run had already
    // written it in full.
    if (leftInUpdateMode[k]) {
      EXPECT_GT(Erases(comp), erasesBefore[k]);
    }
  }
}

using F = FaultRecoveryTest;
// The shape is captured by value because the rows are built before any fixture exists and are
// called much later.
template <typename Shape>
std::function<void(F&)> WithFaults(Shape shape) {
  return [shape](F& f) { f.SetFaults(shape); };
}
auto Silence(Component c, RequestKind kind) {
  return WithFaults([c, kind](Faults& faults) {
    faults.silences.push_back({c, kind, devsim::kAlways});
  });
}
// Without a block number the result 2 applies to the request as such; with 100 the DSP takes the
// blocks before it and fails inside its 293.
auto Result(Component c, RequestKind kind, std::optional<uint32_t> block = {}) {
  return WithFaults([c, kind, block](Faults& faults) {
    faults.results.push_back({c, kind, 2, block, devsim::kAlways});
  });
}

// The run switches Sub, DSP and Main, then writes Main, DSP and Sub, so component and request fix
// how far a row gets: NoModeReply ends before any erase, NoDeletionReply on Sub with Main and DSP
// already rewritten. The default device must have all three components due, or the faults on DSP
// and Sub would not be met.
INSTANTIATE_TEST_SUITE_P(
    Codes, FaultRecoveryTest,
    ::testing::Values(
        FaultCase{"NoHeartbeatAfterMainsReboot", error::kNoHeartbeat,
                  Silence(Component::Main, RequestKind::Heartbeat), true},
        FaultCase{"NoVersionReply", error::kNoVersionReply,
                  Silence(Component::Main, RequestKind::Version)},
        FaultCase{"NoModeReply", error::kNoModeReply,
                  Silence(Component::Dsp, RequestKind::ModeConfirmation), true},
        FaultCase{"NoModeReport", error::kNoModeReport,
                  Silence(Component::Dsp, RequestKind::Restart)},
        FaultCase{"NoDeletionReply", error::kNoDeletionReply,
                  Silence(Component::Sub, RequestKind::Erase)},
        FaultCase{"NoBlockAcknowledge", error::kNoBulkDumpReply,
                  Silence(Component::Main, RequestKind::BulkDump)},
        FaultCase{"NoChecksumConfirmationReply", error::kNoChecksumConfirmationReply,
                  Silence(Component::Dsp, RequestKind::ChecksumConfirmation)},
        FaultCase{"NoChecksumReply", error::kNoChecksumReply,
                  Silence(Component::Sub, RequestKind::Checksum)},
        FaultCase{"ComponentNotInUpdateMode", error::kChangeDeviceMode,
                  WithFaults([](Faults& faults) { faults.stuckMode[1] = 0; }), true},
        FaultCase{"DeletionRefused", error::kFirmwareDeletion,
                  Result(Component::Main, RequestKind::Erase)},
        FaultCase{"BlockNotWritten", error::kFirmwareWriting,
                  Result(Component::Dsp, RequestKind::BulkDump, 100)},
        FaultCase{"NoImagesLoaded", error::kFirmwareInfo, [](F& f) { f.LoseImages(); }, true},
        FaultCase{"SendFails", error::kMidiSend, [](F& f) { f.FailSends(); }},
        FaultCase{"OtherVersionAfterWriting", error::kFirmwareVersion,
                  WithFaults([](Faults& faults) { faults.versionAfterWrite[2] = 1; })},
        FaultCase{"ChecksumResultNotZero", error::kChecksumResult,
                  Result(Component::Dsp, RequestKind::ChecksumConfirmation)},
        FaultCase{"OtherModelAfterRestart", error::kModelUnmatched,
                  WithFaults([](Faults& faults) { faults.modelAfterRestart = '1'; })},
        FaultCase{"ImagesOfTheOtherModel", error::kModelUnmatched,
                  [](F& f) { f.SwapForOtherModel(); }, true},
        FaultCase{"ForeignException", error::kUnexpected, [](F& f) { f.FailPortListing(); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orsa::testing
