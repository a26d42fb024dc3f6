// The recorder in front of the in-process bus, on a clock the test moves: what it writes to a
// writer that records in full and to one that summarizes firmware blocks.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/SessionRecorder.h"
#include "platform/VirtualClock.h"
#include "platform/midi/virtual/VirtualBus.h"
#include "platform/session/SessionReader.h"
#include "protocol/BulkDump.h"

namespace orsa {
namespace {

namespace pm = platform::midi;
namespace ps = platform::session;
using Bytes = std::vector<uint8_t>;

// Both messages run from 0xF0 to 0xF7, so each is a whole System Exclusive message of the kind the
// recorder writes down, unlike the lone 0xF8 the bus emits later.
const Bytes kVersionRequest = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x21, 0x00, 0x00, 0xF7};
const Bytes kVersionReply = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x61, 0x00, 0x64, 0xF7};

Bytes BulkDump(uint16_t block) {
  std::array<uint8_t, protocol::kMaxBlockData> data{};
  data.fill(0x5A);
  std::array<uint8_t, protocol::kBlockHeaderSize> header{};
  std::array<uint8_t, protocol::kMaxBulkDumpSize> message{};
  // The builder returns how many bytes of the maximum-size array it filled. Only that part is the
  // message, so the unused tail is cut off before the dump is sent and compared.
  const uint32_t length = protocol::BuildBulkDump(
      block, protocol::kBulkTag, protocol::TagValue("MSTR"), data, 14, header, message);
  return Bytes(message.begin(), message.begin() + length);
}

// Opening a port takes a handler, but these tests judge the recorder by its files alone, so the
// handlers do nothing.
void IgnoreInput(pm::MidiInHandle, uint32_t, void*, uintptr_t, uintptr_t) {}
void IgnoreOutput(pm::MidiOutHandle, uint32_t, void*, uintptr_t, uintptr_t) {}

// One recorder feeds two writers, so a single run shows the same events in full and summarized.
// Two clocks are at work: `clock_` drives delivery on the bus, while `now_` supplies the times
// written to the files. Running the bus therefore never shifts a recorded time; only Wait does.
class SessionRecorderTest : public ::testing::Test {
 protected:
  SessionRecorderTest() {
    // The device's input is added first, which makes it index 0, the index the tests open.
    deviceIn_ = bus_.AddHostInput(L"Gerät 1");
    bus_.AddHostOutput(L"Gerät 1", [](const Bytes&) {});
    other_ = bus_.AddHostInput(L"Bench");
    ps::SessionWriter::BlockNumberOf blocks = &protocol::BulkDumpBlockNumber;
    SessionRecorder::Writers writers;
    for (const auto& path : {FullPath(), SummaryPath()}) {
      std::string error;
      ps::FilePtr file = ps::CreatePrivateFile(path, error);
      EXPECT_TRUE(file) << error;
      // The flag is true only for the full file. Both writers get the block-number function, but
      // only the summarizing one shows a dump as a block instead of its bytes.
      writers.push_back(std::make_unique<ps::SessionWriter>(
          std::move(file), ps::SessionHeader{"orsa-updater-cli 9.9", "2"}, path == FullPath(),
          blocks));
    }
    // The recorder takes over the writers and asks the lambda for the time of each event, so a
    // test must call Wait before the action it wants stamped later.
    recorder_ = std::make_unique<SessionRecorder>(bus_.CreateDriver(), std::move(writers),
                                                  [this] { return now_; });
  }
  ~SessionRecorderTest() override {
    std::filesystem::remove(FullPath());
    std::filesystem::remove(SummaryPath());
  }

  std::filesystem::path FullPath() const { return Path("full"); }
  std::filesystem::path SummaryPath() const { return Path("summary"); }
  std::filesystem::path Path(const std::string& which) const {
    return std::filesystem::temp_directory_path() /
           ("orsa-recorder-" + unique_ + "-" + which + ".session");
  }

  void Wait(std::chrono::microseconds micros) { now_ += micros; }

  // Lists the inputs as the host does; with `upTo`, stops short of the whole listing.
  void ListInputs(std::optional<uint32_t> upTo = std::nullopt) {
    const uint32_t count = recorder_->InputCount();
    // The total is asked for even when the listing stops early, so a short listing differs from a
    // whole one only in the names left unread.
    for (uint32_t i = 0; i < std::min(count, upTo.value_or(count)); ++i) {
      std::wstring name;
      EXPECT_EQ(recorder_->InputName(i, name), pm::kNoError);
    }
  }

  // The header points into the by-value copy, and both are gone on return. The bus is run until
  // idle first, so delivery happens while the bytes still exist.
  void Send(pm::MidiOutHandle out, Bytes message) {
    pm::MidiHeader header{message.data(), static_cast<uint32_t>(message.size())};
    ASSERT_EQ(recorder_->PrepareOutputHeader(out, &header), pm::kNoError);
    ASSERT_EQ(recorder_->SendLong(out, &header), pm::kNoError);
    clock_.RunUntilIdle(1000);
  }

  // Every line after the header, as read back.
  static std::vector<std::string> Lines(const ps::Session& session) {
    std::vector<std::string> lines;
    // Comparing formatted lines covers time, kind, port and content at once, and a mismatch prints
    // as readable text.
    for (const ps::SessionEvent& event : session.events) lines.push_back(ps::FormatEvent(event));
    return lines;
  }

  // The random part keeps the files of test runs going on at the same time apart. It is
  // initialized before the constructor's body, which already builds the paths.
  const std::string unique_ = std::to_string(std::random_device()());
  platform::VirtualClock clock_;
  pm::VirtualBus bus_{clock_};
  pm::VirtualBus::PortId deviceIn_ = 0;
  pm::VirtualBus::PortId other_ = 0;
  // An arbitrary start far from zero: recorded times count from the recorder's creation, so a
  // first event 5 microseconds later reads 5, not 1000000005.
  std::chrono::steady_clock::time_point now_{std::chrono::seconds(1000)};
  std::unique_ptr<SessionRecorder> recorder_;
};

TEST_F(SessionRecorderTest, RecordsPortsAndMessagesBothWaysWithTheirPortsAndTimes) {
  Wait(std::chrono::microseconds(5));
  ListInputs();
  pm::MidiInHandle in = nullptr;
  pm::MidiOutHandle out = nullptr;
  ASSERT_EQ(recorder_->OpenInput(&in, 0, &IgnoreInput, nullptr), pm::kNoError);
  ASSERT_EQ(recorder_->OpenOutput(&out, 0, &IgnoreOutput, nullptr), pm::kNoError);
  // A failed open is no event.
  pm::MidiInHandle missing = nullptr;
  EXPECT_NE(recorder_->OpenInput(&missing, 7, &IgnoreInput, nullptr), pm::kNoError);
  std::array<uint8_t, 64> buffer{};
  pm::MidiHeader header{buffer.data(), static_cast<uint32_t>(buffer.size())};
  // The buffer is prepared and queued before the input starts, so the 11-byte reply has a place to
  // land.
  ASSERT_EQ(recorder_->PrepareInputHeader(in, &header), pm::kNoError);
  ASSERT_EQ(recorder_->AddInputBuffer(in, &header), pm::kNoError);
  ASSERT_EQ(recorder_->StartInput(in), pm::kNoError);

  Wait(std::chrono::microseconds(1000));
  Send(out, kVersionRequest);
  Wait(std::chrono::microseconds(250));
  bus_.Emit(deviceIn_, kVersionReply);
  clock_.RunUntilIdle(1000);
  Wait(std::chrono::microseconds(10));
  const Bytes dump = BulkDump(300);
  Send(out, dump);
  // Short messages are not recorded.
  bus_.Emit(deviceIn_, {0xF8});
  clock_.RunUntilIdle(1000);

  // A port vanishes and another appears; a listing cut short says nothing, the next whole one
  // says what changed since the last whole one.
  bus_.RemovePort(other_);
  // The short listing reads index 0 only and must not report the other port as gone. The whole one
  // 7 microseconds later reports both changes at 1272, and the repeat after it finds nothing new.
  bus_.AddHostInput(L"Bench 2");
  ListInputs(1);
  Wait(std::chrono::microseconds(7));
  ListInputs();
  ListInputs();

  ASSERT_EQ(recorder_->ResetInput(in), pm::kNoError);
  ASSERT_EQ(recorder_->UnprepareInputHeader(in, &header), pm::kNoError);
  ASSERT_EQ(recorder_->CloseInput(in), pm::kNoError);
  ASSERT_EQ(recorder_->CloseOutput(out), pm::kNoError);
  Wait(std::chrono::microseconds(3));
  // The recorder owns the writers, so it is destroyed before the files are read. The 3
  // microseconds waited before this appear nowhere: ending the recording adds no event.
  recorder_.reset();

  const ps::Session full = ps::ReadSessionFile(FullPath());
  const ps::Session summary = ps::ReadSessionFile(SummaryPath());
  EXPECT_EQ(full.header, (ps::SessionHeader{"orsa-updater-cli 9.9", "2"}));
  // The times add up the waits: 5, then 5 + 1000 = 1005, then 1005 + 250 = 1255. Bench comes
  // before Gerät 1 although it was added later. The two equal open lines are the input and the
  // output, which share a name.
  const std::vector<std::string> before = {
      "5\t+\tBench",
      "5\t+\tGerät 1",
      "5\topen\tGerät 1",
      "5\topen\tGerät 1",
      "1005\t->\tGerät 1\tF0 43 7D 10 58 32 70 21 00 00 F7",
      "1255\t<-\tGerät 1\tF0 43 7D 10 58 32 70 61 00 64 F7",
  };
  const std::vector<std::string> after = {
      "1272\t-\tBench",
      "1272\t+\tBench 2",
      "1272\tclose\tGerät 1",
      "1272\tclose\tGerät 1",
  };
  // The two files may differ in one line only, the dump's, at 1255 + 10 = 1265.
  auto expected = [&](const ps::SessionEvent& dumpEvent) {
    std::vector<std::string> lines = before;
    lines.push_back(ps::FormatEvent(dumpEvent));
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
  };
  EXPECT_EQ(
      Lines(full),
      expected(
          {.micros = 1265, .kind = ps::EventKind::kToDevice, .port = "Gerät 1", .bytes = dump}));
  EXPECT_EQ(Lines(summary), expected({.micros = 1265,
                                      .kind = ps::EventKind::kToDevice,
                                      .port = "Gerät 1",
                                      .block = ps::SummarizeBlock(300, dump)}));
}

TEST_F(SessionRecorderTest, NothingIsRecordedAfterTheEnd) {
  pm::MidiOutHandle out = nullptr;
  ASSERT_EQ(recorder_->OpenOutput(&out, 0, &IgnoreOutput, nullptr), pm::kNoError);
  recorder_->Finish();
  // Send still expects success: after Finish the recorder goes on passing calls to the driver and
  // only stops writing. Without Finish, the message, the listed ports and the close would each add
  // a line after the open at time 0.
  Send(out, kVersionRequest);
  ListInputs();
  EXPECT_EQ(recorder_->CloseOutput(out), pm::kNoError);
  recorder_.reset();
  EXPECT_EQ(Lines(ps::ReadSessionFile(FullPath())), std::vector<std::string>{"0\topen\tGerät 1"});
}

}  // namespace
}  // namespace orsa
