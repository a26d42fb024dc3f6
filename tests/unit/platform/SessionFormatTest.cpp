// The session format: what is written reads back the same, and every damaged file is refused at
// its line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/session/SessionReader.h"
#include "platform/session/SessionWriter.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orsa::platform::session {
namespace {

using ::testing::HasSubstr;

// The fourth byte is 0x60, so BlocksStartingF0437D00 gives this message no number and it is
// recorded byte for byte.
const std::vector<uint8_t> kHeartbeat{0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x32, 0xF7};
// The fourth byte is 0x00, which makes BlocksStartingF0437D00 report block 300 for these ten
// bytes.
const std::vector<uint8_t> kBlock{0xF0, 0x43, 0x7D, 0x00, 0x00, 0x05, 0x11, 0x22, 0x33, 0xF7};
constexpr uint32_t kBlockNumber = 300;

// A file in a fresh folder of its own, removed with it.
class SessionFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins the run's seed with the test's name, so the tests of this fixture do not
    // share a folder. The same seed gives the same name again, which is why leftovers are removed
    // before the folder is created.
    folder_ =
        std::filesystem::temp_directory_path() /
        ("session-format-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path Path(const char* name) const { return folder_ / name; }

  std::filesystem::path folder_;
};

// Tells the writer which messages count as blocks. The decision rests on the fourth byte, and the
// size is tested first so that the index is in range. An empty result marks an ordinary message.
SessionWriter::BlockNumberOf BlocksStartingF0437D00() {
  return [](std::span<const uint8_t> bytes) -> std::optional<uint32_t> {
    if (bytes.size() > 4 && bytes[3] == 0x00) return kBlockNumber;
    return std::nullopt;
  };
}

TEST_F(SessionFile, WhatIsWrittenReadsBackTheSame) {
  // Port names with the characters the format escapes, and one beyond ASCII.
  const std::string kPort = "ORSA70M/ORSA70MX\t%50\n\x01 \xE2\x99\xAA";
  std::string error;
  {
    // The inner scope ends the writer's life before the file is read back from disk. The false
    // asks for blocks to be summarised; the full recording below passes true.
    SessionWriter writer(CreatePrivateFile(Path("s.log"), error), {"orsa-updater-cli 1.0", "2"},
                         false, BlocksStartingF0437D00());
    writer.Port(0, EventKind::kPortAppeared, kPort);
    writer.Port(10, EventKind::kPortOpened, kPort);
    writer.Message(20, true, kPort, kHeartbeat);
    writer.Message(35, false, kPort, kHeartbeat);
    writer.Message(40, true, kPort, kBlock);
    // Stamped before the line above was written: the file's time does not go back.
    writer.Message(39, false, kPort, kHeartbeat);
    writer.Port(50, EventKind::kPortClosed, kPort);
    writer.Port(60, EventKind::kPortVanished, kPort);
    EXPECT_TRUE(writer.Good());
  }
  ASSERT_EQ(error, "");

  const Session session = ReadSessionFile(Path("s.log"));
  EXPECT_EQ(session.header, (SessionHeader{"orsa-updater-cli 1.0", "2"}));
  ASSERT_EQ(session.events.size(), 8u);
  const EventKind kinds[] = {EventKind::kPortAppeared, EventKind::kPortOpened,
                             EventKind::kToDevice,     EventKind::kFromDevice,
                             EventKind::kToDevice,     EventKind::kFromDevice,
                             EventKind::kPortClosed,   EventKind::kPortVanished};
  // The sixth event was handed over with time 39 after one with 40, and is stored as 40.
  const int64_t times[] = {0, 10, 20, 35, 40, 40, 50, 60};
  for (size_t i = 0; i < session.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(session.events[i].kind, kinds[i]);
    EXPECT_EQ(session.events[i].micros, times[i]);
    EXPECT_EQ(session.events[i].port, kPort);
    EXPECT_EQ(session.events[i].line, i + 2);
  }
  EXPECT_EQ(session.events[2].bytes, kHeartbeat);
  EXPECT_FALSE(session.events[2].block);
  // Event 4 is kBlock in a recording that is not full: its bytes are gone and only the summary of
  // number, length and checksum remains to compare.
  EXPECT_TRUE(session.events[4].bytes.empty());
  EXPECT_EQ(session.events[4].block, SummarizeBlock(kBlockNumber, kBlock));
}

TEST_F(SessionFile, AFullRecordingKeepsEveryByteOfABlock) {
  std::string error;
  {
    // With true the bytes are kept although the same function still recognises the message as a
    // block. The empty model in the header must read back as an empty string.
    SessionWriter writer(CreatePrivateFile(Path("full.log"), error), {"p", ""}, true,
                         BlocksStartingF0437D00());
    writer.Message(1, true, "ORSA70M/X", kBlock);
  }
  const Session session = ReadSessionFile(Path("full.log"));
  EXPECT_EQ(session.header.model, "");
  ASSERT_EQ(session.events.size(), 1u);
  EXPECT_EQ(session.events[0].bytes, kBlock);
}

TEST(SessionFormat, ChecksumIsFnv1a) {
  // With no bytes the 32-bit starting value comes back unchanged. For 'a' it is XORed with 0x61
  // and multiplied by 0x01000193, keeping the low 32 bits, which gives 0xE40C292C.
  EXPECT_EQ(MessageChecksum({}), 0x811C9DC5u);
  const uint8_t a[] = {'a'};
  EXPECT_EQ(MessageChecksum(a), 0xE40C292Cu);
  // The fields are separated by tabs, and the summary takes the place that the hex bytes would
  // have. The checksum is written as eight hex digits; a shorter one is refused on reading.
  EXPECT_EQ(FormatEvent({7, EventKind::kToDevice, "P", {}, SummarizeBlock(3, a)}),
            "7\t->\tP\tblock=3 length=1 checksum=E40C292C");
}

TEST(SessionFormat, ReadsWindowsLineBreaksAndALogWithoutItsEnd) {
  // The carriage return has to go before the fields are examined, or the port would be "A" with a
  // control character after it, which is refused. The end line is not counted as an event.
  std::istringstream crlf("orsa-session\t1\tprogram=x\r\n5\t+\tA\r\n9\tend\r\n");
  EXPECT_EQ(ReadSession(crlf).events.size(), 1u);
  std::istringstream unfinished("orsa-session\t1\tprogram=x\n5\t+\tA\n");
  // The true accepts a recording that has no end line. By default the same shape is refused as cut
  // off, as the damaged cases below show.
  EXPECT_EQ(ReadSession(unfinished, true).events.size(), 1u);
}

// One damaged recording: its text, the line at which the error must be reported, counted from 1
// with the header included, and a part of the wording that must appear. The name becomes the
// test's name, so it has to be unique and made of letters and digits.
struct BadFile {
  const char* name;
  std::string text;
  size_t line;
  const char* says;
};

class RefusedFile : public ::testing::TestWithParam<BadFile> {};

const std::string kHead = "orsa-session\t1\tprogram=orsa-updater-cli 1.0\n";

TEST_P(RefusedFile, IsRefusedAtItsLine) {
  std::istringstream in(GetParam().text);
  try {
    ReadSession(in);
    // Without this line a damaged text that is read without an exception would let the test pass.
    ADD_FAILURE() << "read without complaint";
  } catch (const SessionError& error) {
    EXPECT_EQ(error.Line(), GetParam().line);
    EXPECT_THAT(error.what(), HasSubstr(GetParam().says));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, RefusedFile,
    ::testing::Values(
        BadFile{"Empty", "", 1, "empty"},
        BadFile{"NotASession", "MThd\n", 1, "not a session recording"},
        BadFile{"LaterVersion", "orsa-session\t2\tprogram=x\n1\tend\n", 1, "format version 2"},
        BadFile{"NoVersion", "orsa-session\n", 1, "no format version"},
        BadFile{"CutBetweenLines", kHead + "5\t+\tA\n6\topen\tA\n", 3, "cut off"},
        BadFile{"CutInALine", kHead + "5\t->\tA\tF0 4", 2, "cut off"},
        BadFile{"HeaderOnly", kHead, 1, "cut off"},
        BadFile{"LineTooLong", kHead + "5\t+\t" + std::string(kMaxLineLength, 'A') + "\n", 2,
                "longer than"},
        BadFile{"NoTime", kHead + "x\t+\tA\n", 2, "time in microseconds"},
        BadFile{"NegativeTime", kHead + "-5\t+\tA\n", 2, "time in microseconds"},
        BadFile{"HugeTime", kHead + "99999999999999999999999\t+\tA\n", 2, "time"},
        BadFile{"TimeGoesBack", kHead + "5\t+\tA\n4\t-\tA\n5\tend\n", 3, "goes back"},
        BadFile{"UnknownEvent", kHead + "5\t=>\tA\tF0 F7\n", 2, "is not an event"},
        BadFile{"NoEvent", kHead + "5\n", 2, "no event"},
        BadFile{"MessageWithoutBytes", kHead + "5\t->\tA\n", 2, "4 fields"},
        BadFile{"PortEventWithBytes", kHead + "5\topen\tA\tF0 F7\n", 2, "3 fields"},
        BadFile{"EndWithAPort", kHead + "5\tend\tA\n", 2, "2 fields"},
        BadFile{"EmptyPort", kHead + "5\t+\t\n", 2, "no name"},
        BadFile{"ControlCharacterInPort", kHead + "5\t+\tA\x01\n", 2, "control character"},
        BadFile{"BrokenEscape", kHead + "5\t+\tA%4\n", 2, "two hex digits"},
        BadFile{"BadEscapeDigits", kHead + "5\t+\t%ZZA\n", 2, "two hex digits"},
        BadFile{"OddHex", kHead + "5\t->\tA\tF0 4 F7\n", 2, "hex bytes"},
        BadFile{"HexWithoutSpaces", kHead + "5\t->\tA\tF043F7\n", 2, "hex bytes"},
        BadFile{"NotHex", kHead + "5\t<-\tA\tF0 GG F7\n", 2, "hex bytes"},
        BadFile{"TooManyBytes",
                kHead + "5\t<-\tA\tF0" +
                    [] {
                      std::string more;
                      // The F0 already written plus kMaxMessageBytes more makes exactly one byte
                      // too many.
                      for (size_t i = 0; i < kMaxMessageBytes; ++i) more += " 00";
                      return more;
                    }() +
                    "\n",
                2, "longer than"},
        BadFile{"SummaryOutOfOrder", kHead + "5\t->\tA\tblock=1 checksum=00000000 length=3\n", 2,
                "block summary"},
        BadFile{"ShortChecksum", kHead + "5\t->\tA\tblock=1 length=3 checksum=0000000\n", 2,
                "block summary"},
        BadFile{"NegativeBlock", kHead + "5\t->\tA\tblock=-1 length=3 checksum=00000000\n", 2,
                "block summary"},
        BadFile{"EmptyBlock", kHead + "5\t->\tA\tblock=1 length=0 checksum=00000000\n", 2,
                "length"},
        BadFile{"AfterTheEnd", kHead + "5\tend\n6\t+\tA\n", 3, "follow the end"}),
    [](const auto& info) { return std::string(info.param.name); });

// Read whole, a recording is bounded: one event too many is refused at its line, as is a file
// past the size, so that no file takes all memory.
TEST(SessionReader, ARecordingPastItsBoundsIsRefusedAtTheLineThatGoesPast) {
  const std::string header = FormatHeader({"p", ""}) + "\n";
  std::string many = header;
  for (size_t i = 0; i <= kMaxSessionEvents; ++i) many += "1\tclose\tA\n";
  // The end line makes the text complete, so that the bound is the only reason left to refuse it.
  std::istringstream events(many + "1\tend\n");
  try {
    ReadSession(events);
    ADD_FAILURE() << "read";
  } catch (const SessionError& error) {
    EXPECT_EQ(error.Line(), kMaxSessionEvents + 2);
    EXPECT_THAT(error.what(), HasSubstr("more than is read at once"));
  }
  // Messages of the largest permitted size reach the byte bound with few lines, so that the size
  // and not the number of events is put to the test.
  const std::string longLine =
      "1\t->\tA\t" + HexBytes(std::vector<uint8_t>(kMaxMessageBytes, 0xF0));
  std::string big = header;
  while (big.size() <= kMaxSessionBytes) big += longLine + "\n";
  std::istringstream bytes(big + "1\tend\n");
  EXPECT_THROW(ReadSession(bytes), SessionError);
}

#ifndef _WIN32
TEST_F(SessionFile, ARecordingIsTheUsersAloneAndNeverFollowsALink) {
  std::string error;
  // An existing file readable by others is made private.
  { std::ofstream(Path("old.log")) << "x"; }
  // Starting from full access for everyone makes sure that the 0600 found below was set by
  // CreatePrivateFile.
  std::filesystem::permissions(Path("old.log"), std::filesystem::perms::all);
  ASSERT_TRUE(CreatePrivateFile(Path("old.log"), error)) << error;
  struct stat info {};
  ASSERT_EQ(stat(Path("old.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The old content is dropped as well: the "x" written above is gone.
  EXPECT_EQ(std::filesystem::file_size(Path("old.log")), 0u);

  { std::ofstream(Path("target")) << "keep"; }
  std::filesystem::create_symlink(Path("target"), Path("link.log"));
  EXPECT_FALSE(CreatePrivateFile(Path("link.log"), error));
  EXPECT_NE(error, "");
  // The four bytes of "keep" are still there, so the link was refused before anything behind it
  // was emptied.
  EXPECT_EQ(std::filesystem::file_size(Path("target")), 4u);
}

// What is not a regular file is left as it is, and a FIFO with no reader does not hold the
// program.
TEST_F(SessionFile, OnlyARegularFileIsWritten) {
  // Nobody reads from this FIFO. A plain blocking open for writing would wait for a reader and
  // hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(Path("folder"));
  ::chmod(Path("folder").c_str(), 0755);
  for (const char* name : {"fifo", "folder"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(CreatePrivateFile(Path(name), error));
    EXPECT_EQ(error, "it is not a regular file");
    struct stat info {};
    ASSERT_EQ(stat(Path(name).c_str(), &info), 0);
    // 0600 is the mode an accepted file receives. Finding it here would mean that the mode was
    // changed before the kind of file was checked.
    EXPECT_NE(info.st_mode & 0777, 0600u) << "not re-moded";
  }
}
#endif

}  // namespace
}  // namespace orsa::platform::session
