/*
 * Drives a MIDI port manager against a scripted driver that records its calls, fails where told to
 * and hands in messages on request. Input travels from the driver's Deliver calls through the
 * manager's callback to Received::Handler, with a wake-up of the clock for what is delivered.
 * Output is copied by SendLongMessage and stays in flight until the driver completes it or a reset
 * succeeds. The fixture puts in the driver and the clock for one test and takes the manager down
 * before the old driver returns. Many tests turn on who holds a buffer when an open, a close or a
 * reset fails.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "midi/ErrorCodes.h"
#include "midi/MidiPortManager.h"
#include "platform/Clock.h"
#include "platform/GenericException.h"
#include "tests/unit/midi/ScriptedMidiDriver.h"

namespace orsa {
namespace {

namespace pm = platform::midi;
using testing::ScriptedMidiDriver;

// Counts the wake-ups the input path gives to waiting workers.
class SignalCountingClock : public platform::IClock {
 public:
  // Time stands still and waits return at once, so no test can block on this clock.
  platform::Millis Now() override { return 0; }
  void Sleep(platform::Millis) override {}
  bool WaitUntil(platform::Millis, const std::function<bool()>&) override { return false; }
  void Wake() override { ++signals; }
  int signals = 0;
};

// Serves as the handler's context. The bytes are copied, because the buffer they come from goes
// back to the driver after the call.
struct Received {
  std::vector<std::vector<uint8_t>> messages;
  bool throwOnNext = false;

  static void Handler(void* context, const uint8_t* bytes, uint32_t length) {
    auto* self = static_cast<Received*>(context);
    if (self->throwOnNext) {
      // Cleared before the throw, so that one message fails and the next is recorded as usual.
      self->throwOnNext = false;
      throw std::runtime_error("handler failed");
    }
    self->messages.emplace_back(bytes, bytes + length);
  }
};

class MidiPortManagerTest : public ::testing::Test {
 protected:
  // The members, manager_ among them, are built before this body runs and sets the scripted
  // driver. The tests therefore depend on the manager asking for the driver when a port is used,
  // not when it is constructed.
  MidiPortManagerTest() : previousDriver_(pm::CurrentDriver()), clock_(signals_) {
    pm::SetDriver(driver_);
  }
  ~MidiPortManagerTest() override {
    // The manager goes first, so that whatever it still closes goes to the scripted driver and not
    // to the restored one.
    manager_.reset();
    pm::SetDriver(previousDriver_);
  }

  void StartInput() { manager_->StartInputPort(0, &Received::Handler, &received_); }

  // Counts up from 0, wrapping after 255, and then puts F0 and F7 at the ends: length 10 gives F0
  // 01 02 to 08 F7. Neighbouring bytes differ, so lost or swapped pieces show. The length must be
  // at least 2 to hold both end bytes.
  std::vector<uint8_t> SysEx(size_t length) {
    std::vector<uint8_t> message(length);
    std::iota(message.begin(), message.end(), uint8_t{0});
    message.front() = 0xF0;
    message.back() = 0xF7;
    return message;
  }

  std::shared_ptr<pm::IMidiDriver> previousDriver_;
  std::shared_ptr<ScriptedMidiDriver> driver_ = std::make_shared<ScriptedMidiDriver>();
  SignalCountingClock signals_;
  // Declared after signals_, so it is destroyed before the clock it was given.
  platform::ScopedClock clock_;
  Received received_;
  std::unique_ptr<CMidiPortManager> manager_ = std::make_unique<CMidiPortManager>();
};

// Enumeration

TEST_F(MidiPortManagerTest, NamesContainingMinusOneLoseTheirLastTwoCharacters) {
  // The text "-1" may stand anywhere, but the cut is always at the end: "AB-1CD" loses "CD" and
  // keeps its "-1", while "-1" alone becomes empty.
  driver_->inputNames = {L"ORSA70M/MX-1", L"AB-1CD", L"Synth", L"-1"};
  driver_->outputNames = driver_->inputNames;
  const std::vector<std::wstring> expected = {L"ORSA70M/MX", L"AB-1", L"Synth", L""};

  std::vector<std::wstring> inputs;
  std::vector<std::wstring> outputs;
  manager_->EnumerateInputNames(inputs);
  manager_->EnumerateOutputNames(outputs);

  EXPECT_EQ(inputs, expected);
  EXPECT_EQ(outputs, expected);
}

TEST_F(MidiPortManagerTest, FailedNameQueryListsAnEmptyNameAndKeepsPositions) {
  driver_->inputNames = {L"A", L"B", L"C"};
  driver_->outputNames = {L"A", L"B", L"C"};
  driver_->failingNames = {1};
  // The list starts with an entry to show that names are appended and nothing is cleared.
  std::vector<std::wstring> inputs = {L"kept"};
  std::vector<std::wstring> outputs;

  manager_->EnumerateInputNames(inputs);
  manager_->EnumerateOutputNames(outputs);

  // The failed name leaves an empty entry at its place. Skipping it would move "C" to device
  // number 1 and a later open would reach the wrong device.
  EXPECT_EQ(inputs, (std::vector<std::wstring>{L"kept", L"A", L"", L"C"}));
  EXPECT_EQ(outputs, (std::vector<std::wstring>{L"A", L"", L"C"}));
}

TEST_F(MidiPortManagerTest, NoDevicesGiveEmptyLists) {
  std::vector<std::wstring> inputs;
  std::vector<std::wstring> outputs;
  manager_->EnumerateInputNames(inputs);
  manager_->EnumerateOutputNames(outputs);
  EXPECT_TRUE(inputs.empty());
  EXPECT_TRUE(outputs.empty());
}

// Opening

TEST_F(MidiPortManagerTest, StartInputPortQueuesTheBufferAndStarts) {
  StartInput();

  EXPECT_TRUE(manager_->InputRunning());
  // The buffer is prepared and queued before the start, so that a message arriving at once has
  // somewhere to go.
  EXPECT_EQ(driver_->calls, (std::vector<std::string>{"OpenInput", "PrepareInputHeader",
                                                      "AddInputBuffer", "StartInput"}));
  ASSERT_EQ(driver_->queuedInput.size(), 1u);
  EXPECT_EQ(driver_->queuedInput.front()->bufferLength, CMidiPortManager::kReceiveBufferSize);
}

TEST_F(MidiPortManagerTest, StartInputPortOnARunningInputClosesReopensAndStarts) {
  StartInput();
  driver_->calls.clear();

  StartInput();

  EXPECT_TRUE(manager_->InputRunning());
  // The reset makes the driver hand the buffer back, which is what allows it to be unprepared and
  // the port closed. Having been returned properly, the old buffer is not retired.
  EXPECT_EQ(driver_->calls,
            (std::vector<std::string>{"ResetInput", "StopInput", "UnprepareInputHeader",
                                      "CloseInput", "OpenInput", "PrepareInputHeader",
                                      "AddInputBuffer", "StartInput"}));
  EXPECT_EQ(manager_->RetiredReceiveBuffers(), 0u);
}

struct OpenFailure {
  // Tells which direction to open. The operation is both the key under which the driver's result
  // is scripted and the name of the test case.
  bool input;
  const char* operation;
  pm::MidiResult result;
};

void PrintTo(const OpenFailure& failure, std::ostream* out) {
  *out << failure.operation << " -> " << failure.result;
}

class MidiOpenFailureTest : public MidiPortManagerTest,
                            public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(MidiOpenFailureTest, RaisesMidiOpenErrorAndLeavesThePortFreeToOpenAgain) {
  const OpenFailure& failure = GetParam();
  driver_->results[failure.operation] = failure.result;
  // Shared by the failing and the repeated open, so both take exactly the same path.
  auto open = [&] { failure.input ? StartInput() : manager_->OpenOutputPort(0); };
  try {
    open();
    FAIL() << "no exception";
  } catch (const CGenericException& e) {
    EXPECT_EQ(e.Code(), error::kMidiOpen);
    // The code is the same for every step; the detail passes on the driver's own result and tells
    // the steps apart.
    EXPECT_EQ(e.Detail(), static_cast<int32_t>(failure.result));
  }
  EXPECT_FALSE(manager_->InputRunning());
  EXPECT_FALSE(manager_->OutputOpen());

  // Whatever the failed start left with the driver is taken back, so the device opens again.
  manager_->CloseInput();
  EXPECT_TRUE(driver_->openInputs.empty());
  EXPECT_EQ(manager_->RetiredReceiveBuffers(), 0u);
  // Without this the scripted failure would strike again at the second open.
  driver_->results.clear();
  EXPECT_NO_THROW(open());
  manager_->CloseInput();
  EXPECT_TRUE(driver_->openInputs.empty());
}

// The input cases follow the order in which an input is opened. From the second on, the device is
// already open when the step fails, so the close in the test has something to give back.
INSTANTIATE_TEST_SUITE_P(EachStep, MidiOpenFailureTest,
                         ::testing::Values(OpenFailure{true, "OpenInput", pm::kAllocated},
                                           OpenFailure{true, "PrepareInputHeader", pm::kNoMemory},
                                           OpenFailure{true, "AddInputBuffer", pm::kUnprepared},
                                           OpenFailure{true, "StartInput", pm::kError},
                                           OpenFailure{false, "OpenOutput", pm::kBadDeviceId}),
                         [](const auto& info) { return std::string(info.param.operation); });

TEST_F(MidiPortManagerTest, OpenWithoutAHandleRaisesMidiOpenErrorWithDetailFive) {
  // No failing result is scripted here, so the error has to come from the manager noticing the
  // absent handle, in both directions alike.
  driver_->openWithoutHandle = true;
  for (bool input : {true, false}) {
    try {
      input ? StartInput() : manager_->OpenOutputPort(0);
      FAIL() << "no exception, input " << input;
    } catch (const CGenericException& e) {
      EXPECT_EQ(e.Code(), error::kMidiOpen);
      EXPECT_EQ(e.Detail(), 5);
    }
  }
}

TEST_F(MidiPortManagerTest, ClosingPortsNeverOpenedDoesNothing) {
  // A close or reset with nothing open reports success and does not reach the driver at all.
  EXPECT_EQ(manager_->CloseInput(), 0u);
  manager_->CloseOutput();
  EXPECT_EQ(manager_->ResetOutput(), 0u);
  EXPECT_TRUE(driver_->calls.empty());
}

// Input callback

TEST_F(MidiPortManagerTest, ShortMessagesReachTheHandlerAsThreeBytesExceptClockAndSensing) {
  StartInput();

  // A short message is packed with its first byte lowest, so 0x403C90 becomes 90 3C 40. F6 has no
  // data bytes but is still handed over as three, padded with zeros.
  driver_->DeliverShort(0xF8);
  driver_->DeliverShort(0xFE);
  driver_->DeliverShort(0x403C90);
  driver_->DeliverShort(0xF6);

  EXPECT_EQ(received_.messages,
            (std::vector<std::vector<uint8_t>>{{0x90, 0x3C, 0x40}, {0xF6, 0x00, 0x00}}));
  // Clock (F8) and active sensing (FE) are dropped before the wake-up, so waiting workers are not
  // roused by them; the count comes from the other two messages.
  EXPECT_EQ(signals_.signals, 2);
}

TEST_F(MidiPortManagerTest, LongMessageArrivesInPiecesOfAtMost512BytesAndTheBufferIsRequeued) {
  StartInput();
  // Long enough for three pieces: 512, 512 and 76 bytes. Each of them wakes the workers once,
  // hence the three signals at the end.
  const auto message = SysEx(1100);

  EXPECT_EQ(driver_->DeliverSysEx(message), 0u);

  ASSERT_EQ(received_.messages.size(), 3u);
  std::vector<uint8_t> joined;
  for (const auto& piece : received_.messages) {
    EXPECT_LE(piece.size(), 512u);
    joined.insert(joined.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(joined, message);
  EXPECT_EQ(driver_->queuedInput.size(), 1u);
  EXPECT_EQ(signals_.signals, 3);
}

TEST_F(MidiPortManagerTest, BufferReturnedEmptyIsNeitherDeliveredNorQueuedAgain) {
  StartInput();
  driver_->ReturnEmptyBuffer();

  EXPECT_TRUE(received_.messages.empty());
  EXPECT_TRUE(driver_->queuedInput.empty());
  // The one call counted is that of the start. A buffer that comes back empty is being returned,
  // as at a reset, and queuing it again would keep the driver from ever letting go of it.
  EXPECT_EQ(driver_->CallCount("AddInputBuffer"), 1u);
  EXPECT_EQ(signals_.signals, 0);
}

TEST_F(MidiPortManagerTest, NothingIsDeliveredBeforeTheStartOrAfterTheClose) {
  // Opens without starting, so the first message meets an open port whose reception has not begun
  // and must be dropped.
  manager_->OpenInput(0, &Received::Handler, &received_);
  driver_->DeliverShort(0x403C90);
  StartInput();
  manager_->CloseInput();
  driver_->DeliverShort(0x403C90);

  EXPECT_TRUE(received_.messages.empty());
}

TEST_F(MidiPortManagerTest, BrokenOffMessageIsDroppedAndTheBufferRequeuedForTheNext) {
  StartInput();

  driver_->DeliverBrokenSysEx({0xF0, 0x43, 0x10});
  // The partial message is discarded, but its buffer has to go back to the driver or the input
  // would fall silent. The complete message after it gives the single wake-up.
  EXPECT_EQ(driver_->queuedInput.size(), 1u);
  EXPECT_EQ(driver_->DeliverSysEx(SysEx(20)), 0u);

  EXPECT_EQ(received_.messages, (std::vector<std::vector<uint8_t>>{SysEx(20)}));
  EXPECT_EQ(driver_->queuedInput.size(), 1u);
  EXPECT_EQ(signals_.signals, 1);
}

TEST_F(MidiPortManagerTest, MessageArrivingAsReceptionStartsIsDeliveredAndTheBufferRequeued) {
  // The message comes in during the driver's start call, so the manager must be ready to receive
  // before it makes that call.
  driver_->deliverOnStart = SysEx(20);
  StartInput();

  EXPECT_EQ(received_.messages, (std::vector<std::vector<uint8_t>>{SysEx(20)}));
  EXPECT_EQ(driver_->queuedInput.size(), 1u);
}

TEST_F(MidiPortManagerTest, HandlerExceptionIsCaughtAndReportedOnStandardError) {
  StartInput();
  received_.throwOnNext = true;

  ::testing::internal::CaptureStderr();
  driver_->DeliverShort(0x403C90);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Exception caught!\n");

  // The lock was left: the input still delivers and can be closed.
  driver_->DeliverShort(0x403C90);
  // One message, not two: the first was lost to the exception.
  EXPECT_EQ(received_.messages.size(), 1u);
  EXPECT_EQ(manager_->CloseInput(), 0u);
}

// Receive buffer at close

struct CloseFault {
  // What goes wrong at the close, what CloseInput then returns, and whether the buffer ends up
  // among the retired ones.
  const char* operation;
  pm::MidiResult closeResult;
  bool retired;
};

void PrintTo(const CloseFault& fault, std::ostream* out) {
  *out << fault.operation << " fails";
}

class ReceiveBufferAtCloseTest : public MidiPortManagerTest,
                                 public ::testing::WithParamInterface<CloseFault> {};

TEST_P(ReceiveBufferAtCloseTest, BufferNotHandedBackIsKeptUntilTheManagerGoes) {
  const CloseFault& fault = GetParam();
  StartInput();
  if (fault.operation != nullptr) {
    driver_->results[fault.operation] = pm::kError;
  }

  EXPECT_EQ(manager_->CloseInput(), fault.closeResult);

  EXPECT_EQ(manager_->RetiredReceiveBuffers(), fault.retired ? 1u : 0u);
  // After a failed reset the stop is not tried. The comparison goes through std::string because
  // two char pointers would be compared by address.
  EXPECT_EQ(driver_->CallCount("StopInput"),
            fault.operation == std::string("ResetInput") ? 0u : 1u);
  // A driver that kept the buffer writes into it; under the address sanitizer this is where
  // a freed buffer would show.
  driver_->ScribbleOnQueuedInput();
}

// A failed stop is passed over and the buffer is released normally. A failed reset leaves the port
// open with its buffer, so nothing is retired yet. If unpreparing fails, the port does close, but
// the buffer is set aside instead of being freed, as the driver may still use it.
INSTANTIATE_TEST_SUITE_P(Faults, ReceiveBufferAtCloseTest,
                         ::testing::Values(CloseFault{"StopInput", pm::kNoError, false},
                                           // The buffer stays queued, so the close is refused.
                                           CloseFault{"ResetInput", pm::kStillPlaying, false},
                                           CloseFault{"UnprepareInputHeader", pm::kNoError, true}),
                         [](const auto& info) { return std::string(info.param.operation); });

TEST_F(MidiPortManagerTest, BufferOfAnInputThatWouldNotCloseOutlivesTheManager) {
  StartInput();
  driver_->results["ResetInput"] = pm::kError;
  // With the close failing as well, the driver never gives the buffer back, not even when the
  // manager is destroyed.
  driver_->results["CloseInput"] = pm::kError;

  EXPECT_EQ(manager_->CloseInput(), pm::kError);
  manager_.reset();

  ASSERT_EQ(driver_->queuedInput.size(), 1u);
  // Writes into the queued buffer after its manager has gone, so the memory must still be there.
  driver_->ScribbleOnQueuedInput();
}

// Output

TEST_F(MidiPortManagerTest, SendWithNoOutputOpenSendsNothingAndReturnsZero) {
  const auto message = SysEx(10);
  EXPECT_EQ(manager_->SendLongMessage(message.data(), 10), 0u);
  EXPECT_TRUE(driver_->calls.empty());
}

TEST_F(MidiPortManagerTest, SentMessageIsACopyReleasedOnceByItsCompletion) {
  manager_->OpenOutputPort(0);
  auto message = SysEx(10);

  EXPECT_EQ(manager_->SendLongMessage(message.data(), 10), 0u);
  // Overwrites the caller's bytes while the message is pending. The header still showing the old
  // contents proves that the manager sent its own copy.
  message.assign(10, 0);

  ASSERT_EQ(driver_->pendingOutput.size(), 1u);
  pm::MidiHeader* header = driver_->pendingOutput.front();
  EXPECT_EQ(std::vector<uint8_t>(header->data, header->data + 10), SysEx(10));
  EXPECT_EQ(manager_->MessagesInFlight(), 1u);

  driver_->CompleteSend(header);
  // A repeated completion must find the message no longer tracked; otherwise the header would be
  // unprepared and released twice.
  driver_->CompleteSend(header);
  EXPECT_EQ(manager_->MessagesInFlight(), 0u);
  EXPECT_EQ(driver_->CallCount("UnprepareOutputHeader"), 1u);
}

TEST_F(MidiPortManagerTest, CompletionDuringTheSendFindsItsMessage) {
  manager_->OpenOutputPort(0);
  // The completion arrives before the driver's send call returns. The message must therefore be
  // tracked before that call, or its completion would find nothing and it would stay in flight for
  // good.
  driver_->completeDuringSend = true;
  const auto message = SysEx(10);

  manager_->SendLongMessage(message.data(), 10);

  EXPECT_EQ(manager_->MessagesInFlight(), 0u);
  EXPECT_EQ(driver_->CallCount("UnprepareOutputHeader"), 1u);
}

TEST_F(MidiPortManagerTest, FailedSendReturnsTheResultAndStaysInFlightUntilReset) {
  manager_->OpenOutputPort(0);
  driver_->results["SendLong"] = pm::kNotReady;
  const auto message = SysEx(10);

  EXPECT_EQ(manager_->SendLongMessage(message.data(), 10), pm::kNotReady);
  // The failed message is not released on the spot; the reset is what clears it.
  EXPECT_EQ(manager_->MessagesInFlight(), 1u);
  EXPECT_EQ(manager_->ResetOutput(), 0u);
  EXPECT_EQ(manager_->MessagesInFlight(), 0u);
}

TEST_F(MidiPortManagerTest, CompletionAfterResetOutputDoesNothing) {
  manager_->OpenOutputPort(0);
  const auto message = SysEx(10);
  manager_->SendLongMessage(message.data(), 10);
  manager_->SendLongMessage(message.data(), 10);
  // Copied before the reset, so that the same headers can be completed afterwards, whatever the
  // reset does to the driver's list.
  auto pending = driver_->pendingOutput;

  EXPECT_EQ(manager_->ResetOutput(), 0u);
  EXPECT_FALSE(manager_->OutputOpen());
  EXPECT_EQ(manager_->MessagesInFlight(), 0u);
  EXPECT_EQ(driver_->CallCount("UnprepareOutputHeader"), 2u);

  for (auto* header : pending) {
    driver_->CompleteSend(header);
  }
  // The two counted calls are those of the reset. The late completions find nothing tracked and
  // add none.
  EXPECT_EQ(driver_->CallCount("UnprepareOutputHeader"), 2u);
}

TEST_F(MidiPortManagerTest, FailedOutputResetKeepsMessagesTrackedAndStillCloses) {
  manager_->OpenOutputPort(0);
  const auto message = SysEx(10);
  manager_->SendLongMessage(message.data(), 10);
  driver_->results["ResetOutput"] = pm::kError;

  manager_->CloseOutput();

  // After a failed reset the driver may still hold the message, so it stays tracked and is not
  // freed, while the port is closed all the same.
  EXPECT_EQ(manager_->MessagesInFlight(), 1u);
  EXPECT_EQ(driver_->CallCount("CloseOutput"), 1u);
  EXPECT_EQ(manager_->SendLongMessage(message.data(), 10), 0u);
  // The one call is from before the close; the second message never reached the driver.
  EXPECT_EQ(driver_->CallCount("SendLong"), 1u);
}

// The process-wide instance

TEST_F(MidiPortManagerTest, CreatingANewInstanceClosesThePortsOfTheOldOne) {
  // Uses the process-wide instance, not the fixture's manager_, and the handler's context must
  // stay valid until that instance has closed its input.
  MidiPortManager().OpenOutputPort(0);
  MidiPortManager().StartInputPort(0, &Received::Handler, &received_);

  CreateMidiPortManager();
  EXPECT_EQ(driver_->CallCount("CloseOutput"), 1u);
  EXPECT_EQ(driver_->CallCount("CloseInput"), 1u);
  EXPECT_FALSE(MidiPortManager().OutputOpen());

  DestroyMidiPortManager();
  // The new instance had no output open, so destroying it adds no further close.
  EXPECT_EQ(driver_->CallCount("CloseOutput"), 1u);
}

}  // namespace
}  // namespace orsa
