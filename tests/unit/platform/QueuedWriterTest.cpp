// A session writer on its own thread, writing into a pipe that the test reads or holds: whoever
// records never waits on the writer, and what it could not keep up with is counted and said.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/session/QueuedWriter.h"
#include "platform/session/SessionReader.h"

namespace orsa::platform::session {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

const std::vector<uint8_t> kMessage{0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x21, 0x00, 0xF7};

// A pipe whose reading end the test holds: read by a thread once Drain is called, or never.
class HeldPipe {
 public:
  HeldPipe() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    read_ = ends[0];
    write_ = ends[1];
  }
  ~HeldPipe() {
    if (drain_.joinable()) drain_.join();
    ::close(read_);
  }

  // The writing end, for a writer to own.
  FilePtr Writer() { return FilePtr(::fdopen(write_, "w")); }

  // Fills the pipe to the brim, so that the next write blocks.
  void Fill() {
    const int flags = ::fcntl(write_, F_GETFL);
    ::fcntl(write_, F_SETFL, flags | O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (::write(write_, filler.data(), filler.size()) > 0) {
    }
    while (::write(write_, filler.data(), 1) > 0) {
    }
    ::fcntl(write_, F_SETFL, flags);
  }

  // Reads everything that comes until the writer closes its end, dropping the filler.
  void Drain() {
    drain_ = std::thread([this] {
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(read_, buffer, sizeof buffer)) > 0) {
        std::lock_guard lock(mutex_);
        text_.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  // What came after the filler (no line of the session has an 'x'), once the end line has.
  std::string Text() {
    const auto deadline = steady_clock::now() + seconds(30);
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (text_.ends_with("\tend\n")) return text_.substr(text_.rfind('x') + 1);
      }
      if (steady_clock::now() > deadline) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  int read_ = -1;
  int write_ = -1;
  std::thread drain_;
  std::mutex mutex_;
  std::string text_;
};

TEST(QueuedWriter, ARecorderNeverWaitsOnAHeldWriterAndTheFileSaysWhatWasLost) {
  HeldPipe pipe;
  auto writer = std::make_unique<SessionWriter>(pipe.Writer(), SessionHeader{"test", "2"});
  writer->SetName("the pipe");
  pipe.Fill();
  std::atomic<int> dropsSaid{0};
  constexpr size_t kCapacity = 4;
  constexpr int kEvents = 1000;
  QueuedWriter queued(
      std::move(writer),
      [&](const SessionWriter& w, WriterTrouble trouble, const std::string&) {
        EXPECT_EQ(w.Name(), "the pipe");
        if (trouble == WriterTrouble::kEventsDropped) ++dropsSaid;
      },
      kCapacity);
  // Far more than the queue holds, while the writer is stuck: every call returns.
  for (int i = 0; i < kEvents; ++i) queued.Message(i, true, "ORSA70M/ORSA70MX", kMessage);
  EXPECT_GT(queued.Dropped(), 0u);
  EXPECT_FALSE(queued.End(kEvents, steady_clock::now())) << "the writer is still held";

  // Once the pipe is read, what was queued is written, then how many were lost, then the end.
  pipe.Drain();
  ASSERT_TRUE(queued.End(kEvents, steady_clock::now() + seconds(30)));
  std::istringstream in(FormatHeader({"test", "2"}) + "\n" + pipe.Text());
  const Session session = ReadSession(in);
  ASSERT_FALSE(session.events.empty());
  EXPECT_EQ(session.events.back().kind, EventKind::kLost);
  uint64_t lost = 0;
  uint64_t written = 0;
  for (const SessionEvent& event : session.events)
    (event.kind == EventKind::kLost ? lost : written) +=
        event.kind == EventKind::kLost ? event.lost : 1;
  EXPECT_EQ(lost, queued.Dropped());
  EXPECT_EQ(written + lost, static_cast<uint64_t>(kEvents));
  EXPECT_EQ(dropsSaid.load(), 1) << "said once, as it first happens";
}

TEST(QueuedWriter, AFailedWriteIsSaidWithTheSystemsReason) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  auto writer = std::make_unique<SessionWriter>(FilePtr(full), SessionHeader{"test", ""});
  writer->SetName("the full disk");
  std::vector<std::string> said;
  std::mutex mutex;
  QueuedWriter queued(std::move(writer), [&](const SessionWriter& w, WriterTrouble trouble,
                                             const std::string& reason) {
    std::lock_guard lock(mutex);
    if (trouble == WriterTrouble::kWriteFailed) said.push_back(w.Name() + ": " + reason);
  });
  queued.Port(1, EventKind::kPortOpened, "ORSA70M/ORSA70MX");
  ASSERT_TRUE(queued.End(2, steady_clock::now() + seconds(30)));
  EXPECT_EQ(queued.Failure(), "No space left on device");
  std::lock_guard lock(mutex);
  EXPECT_EQ(said, std::vector<std::string>{"the full disk: No space left on device"});
}

}  // namespace
}  // namespace orsa::platform::session
