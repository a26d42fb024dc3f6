// A whole update recorded from the simulated device's side and replayed to a second run of the
// engine: the second run sends what the first sent and ends as it ended.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devsim/FaultText.h"
#include "devsim/Replay.h"
#include "devsim/Transcript.h"
#include "devsim/VirtualBusPorts.h"
#include "engine/ErrorCodes.h"
#include "tests/common/update/UpdateFixture.h"

namespace orsa::testing {
namespace {

using platform::session::Session;

constexpr platform::Millis kLinger = 1000;

// The device's transcript as a recording file would hold it, read back.
Session Recording(const std::vector<devsim::TranscriptEntry>& entries, char model) {
  std::string text =
      platform::session::FormatHeader({"orsa-devsim test", std::string(1, model)}) + "\n";
  platform::session::SessionEvent end;
  end.kind = platform::session::EventKind::kEnd;
  for (const devsim::TranscriptEntry& entry : entries) {
    const platform::session::SessionEvent event = devsim::ToSessionEvent(entry, false);
    text += platform::session::FormatEvent(event) + "\n";
    end.micros = event.micros;
  }
  text += platform::session::FormatEvent(end) + "\n";
  std::istringstream in(text);
  return platform::session::ReadSession(in);
}

class UpdateReplayTest : public UpdateFixture {
 protected:
  struct RunResult {
    bool updated = false;
    std::vector<int32_t> errors;
  };

  // The update against the simulated device, recorded from power-on.
  RunResult Record(const devsim::DeviceConfig& config) {
    PowerOn(config);
    Connect();
    RunResult result{engine->RunUpdate(&window), Errors()};
    recording = Recording(Device().GetTranscript().Entries(), config.model);
    return result;
  }

  // A fresh engine against the replay, where the device was.
  RunResult Replay() {
    device.reset();
    DestroyUpdateEngine();
    engine = &GetUpdateEngine();
    window.posts.clear();
    player = devsim::ReplayPlayer::Create(clock, std::make_shared<devsim::VirtualBusPorts>(bus),
                                          recording, {});
    player->Start();
    clock.RunDue();
    Connect();
    RunResult result{engine->RunUpdate(&window), Errors()};
    clock.Advance(kLinger);
    return result;
  }

  void ExpectReplayedWhole() {
    ASSERT_TRUE(player->Outcome().has_value()) << "the replay has not ended";
    EXPECT_TRUE(player->Outcome()->complete)
        << "line " << player->Outcome()->line << ": " << player->Outcome()->what;
    EXPECT_EQ(player->Outcome()->events, recording.events.size());
  }

  Session recording;
  std::shared_ptr<devsim::ReplayPlayer> player;
};

TEST_F(UpdateReplayTest, AGoodModelOneUpdateReplaysToTheSameEnd) {
  devsim::DeviceConfig config;
  config.model = '1';
  const RunResult recorded = Record(config);
  ASSERT_TRUE(recorded.updated);
  ASSERT_TRUE(recorded.errors.empty());

  const RunResult replayed = Replay();
  EXPECT_TRUE(replayed.updated);
  EXPECT_TRUE(replayed.errors.empty());
  ExpectReplayedWhole();
}

TEST_F(UpdateReplayTest, ARefusedEraseReplaysToTheSameFailure) {
  devsim::DeviceConfig config;
  config.model = '1';
  config.faults.results.push_back(devsim::ParseResult("main:erase:1"));
  const RunResult recorded = Record(config);
  ASSERT_FALSE(recorded.updated);
  ASSERT_EQ(recorded.errors, std::vector<int32_t>{error::kFirmwareDeletion});

  const RunResult replayed = Replay();
  EXPECT_FALSE(replayed.updated);
  EXPECT_EQ(replayed.errors, recorded.errors);
  ExpectReplayedWhole();
}

}  // namespace
}  // namespace orsa::testing
