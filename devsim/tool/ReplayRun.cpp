#include "devsim/tool/ReplayRun.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "devsim/Replay.h"
#include "devsim/tool/SystemPorts.h"
#include "platform/RealTimeDispatcher.h"

namespace orsa::devsim {
namespace {

// How often the main thread looks whether the replay has ended.
constexpr long kPollNanos = 50'000'000;

// "FILE:LINE: what", or "FILE: what" for the file as a whole.
void PrintAt(const std::string& file, size_t line, const std::string& what) {
  if (line > 0) {
    std::fprintf(stderr, "orsa-devsim: %s:%zu: %s\n", file.c_str(), line, what.c_str());
  } else {
    std::fprintf(stderr, "orsa-devsim: %s: %s\n", file.c_str(), what.c_str());
  }
}

}  // namespace

int RunReplay(const ToolOptions& options, const sigset_t& stopSignals) {
  platform::session::Session session;
  try {
    session = LoadReplay(options.replay);
  } catch (const platform::session::SessionError& error) {
    PrintAt(options.replay, error.Line(), error.what());
    return kReplayRefused;
  }
  const size_t events = session.events.size();

  platform::RealTimeDispatcher dispatcher;
  const SystemPorts ports = OpenPorts(options);
  ReplayOptions replay;
  replay.portName = options.config.portName;
  replay.speed = options.replaySpeed;
  std::atomic<bool> ended{false};
  auto player = ReplayPlayer::Create(dispatcher, ports.ports, std::move(session), replay,
                                     [&ended](const ReplayOutcome&) { ended.store(true); });
  player->Start();
  std::printf("orsa-devsim: replaying %s (%zu events) on port \"%s\" at speed %g\n",
              options.replay.c_str(), events, replay.portName.c_str(), replay.speed);
  std::fflush(stdout);

  const timespec poll{0, kPollNanos};
  while (!ended.load()) {
    if (const std::string error = ports.lastError(); !error.empty()) {
      std::fprintf(stderr, "orsa-devsim: cannot open the ports: %s\n", error.c_str());
      return kReplayDiverged;
    }
    if (sigtimedwait(&stopSignals, nullptr, &poll) > 0) {
      std::printf("orsa-devsim: stopped\n");
      return kReplayDiverged;
    }
  }

  const ReplayOutcome outcome = *player->Outcome();
  if (!outcome.complete) {
    PrintAt(options.replay, outcome.line, outcome.what);
    return kReplayDiverged;
  }
  std::printf("orsa-devsim: replay complete (%zu events)\n", outcome.events);
  return kReplayComplete;
}

}  // namespace orsa::devsim
