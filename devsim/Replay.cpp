#include "devsim/Replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "devsim/Transcript.h"

namespace orsa::devsim {
namespace {

using platform::session::EventKind;
using platform::session::SessionEvent;

constexpr platform::Millis kListeningPoll = 10;
// How long the host may have let go of the port it reads while a message of its is awaited: a
// message sent just before closing is still on its way for a moment.
constexpr platform::Millis kClosedGrace = 1000;
constexpr double kMicrosPerMilli = 1000.0;
constexpr double kMillisPerSecond = 1000.0;
constexpr double kLongestGap = std::numeric_limits<platform::Millis>::max() / 2;

// A message as the recording writes it: its bytes, or its block summary.
std::string MessageText(const SessionEvent& event) {
  const std::string line = platform::session::FormatEvent(event);
  return line.substr(line.rfind('\t') + 1);
}

std::string Expected(const SessionEvent& event) {
  return "expected " + std::string(platform::session::KindText(event.kind)) + " " +
         MessageText(event);
}

// What the host sent, summarized like the expected message if that is a summary.
std::string Came(const std::vector<uint8_t>& message, bool summarize) {
  SessionEvent event;
  event.port = "-";
  if (const auto block = summarize ? BulkDumpBlock(message) : std::nullopt) {
    event.block = platform::session::SummarizeBlock(*block, message);
  } else {
    event.bytes = message;
  }
  return "came -> " + MessageText(event);
}

std::string Seconds(platform::Millis millis) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", millis / kMillisPerSecond);
  return text;
}

}  // namespace

void CheckReplayable(const platform::session::Session& session) {
  for (const SessionEvent& event : session.events) {
    if (event.kind == EventKind::kLost) {
      throw platform::session::SessionError(
          event.line, "the recording lost " + std::to_string(event.lost) +
                          " events here, so the device's side cannot be played back");
    }
    if (event.kind == EventKind::kFromDevice && event.block) {
      throw platform::session::SessionError(
          event.line, "a message from the device recorded as a block summary cannot be sent");
    }
  }
}

platform::session::Session LoadReplay(const std::filesystem::path& path) {
  platform::session::Session session = platform::session::ReadSessionFile(path);
  CheckReplayable(session);
  return session;
}

std::shared_ptr<ReplayPlayer> ReplayPlayer::Create(platform::IScheduler& scheduler,
                                                   std::shared_ptr<IDevicePorts> ports,
                                                   platform::session::Session session,
                                                   ReplayOptions options, Finished finished) {
  return std::shared_ptr<ReplayPlayer>(new ReplayPlayer(
      scheduler, std::move(ports), std::move(session), std::move(options), std::move(finished)));
}

ReplayPlayer::ReplayPlayer(platform::IScheduler& scheduler, std::shared_ptr<IDevicePorts> ports,
                           platform::session::Session session, ReplayOptions options,
                           Finished finished)
    : scheduler_(scheduler),
      ports_(std::move(ports)),
      session_(std::move(session)),
      options_(std::move(options)),
      finished_(std::move(finished)) {
  for (const SessionEvent& event : session_.events) {
    if (!event.IsMessage()) continue;
    devicePorts_.insert(event.port);
    if (event.kind == EventKind::kFromDevice) readPorts_.insert(event.port);
  }
}

ReplayPlayer::~ReplayPlayer() {
  if (published_) ports_->Withdraw();
}

void ReplayPlayer::Start() {
  scheduler_.Post(0, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->Begin();
  });
}

std::optional<ReplayOutcome> ReplayPlayer::Outcome() const {
  std::lock_guard lock(outcomeMutex_);
  return outcome_;
}

void ReplayPlayer::Begin() {
  const auto first =
      std::find_if(session_.events.begin(), session_.events.end(),
                   [this](const SessionEvent& event) { return devicePorts_.contains(event.port); });
  // A recording that starts with the device's ports appearing has them appear when it says.
  if (first == session_.events.end() || first->kind != EventKind::kPortAppeared) Publish();
  PlayNext();
}

void ReplayPlayer::PlayNext() {
  // An event done at once (a port the host already holds, a message already in the inbox) asks
  // for the next from inside Play: the loop takes it, so that a recording of any length plays
  // in constant stack depth.
  if (playing_) {
    playAgain_ = true;
    return;
  }
  playing_ = true;
  do {
    playAgain_ = false;
    PlayOne();
  } while (playAgain_ && !ended_);
  playing_ = false;
}

void ReplayPlayer::PlayOne() {
  while (next_ < session_.events.size() && !Concerns(session_.events[next_])) ++next_;
  if (next_ == session_.events.size()) {
    lingering_ = true;
    if (!inbox_.empty()) {
      Diverge(EndLine(), "expected nothing more, " + Came(inbox_.front(), false));
      return;
    }
    At(options_.linger, step_, [this] {
      ReplayOutcome outcome;
      outcome.complete = true;
      outcome.events = session_.events.size();
      Finish(std::move(outcome));
    });
    return;
  }
  Play(session_.events[next_]);
}

void ReplayPlayer::Play(const SessionEvent& event) {
  const platform::Millis gap = Scaled(event.micros - lastMicros_);
  const platform::Millis bound = gap + options_.slack;
  switch (event.kind) {
    case EventKind::kFromDevice:
      // A host message that came meanwhile waits in the inbox for the next "->": the host may
      // send a little before a message of the device's that the recording has first (an unasked
      // heartbeat, say), and the device would still have sent it.
      At(gap, step_, [this, &event] {
        // Nothing goes to a host that would not hear it.
        AwaitListening(
            true, options_.slack,
            [this, &event] {
              ports_->Send(event.bytes);
              Done();
            },
            [this, &event] {
              Diverge(event.line, Expected(event) + ", but the updater did not open the port" +
                                      " within " + Seconds(options_.slack));
            });
      });
      break;
    case EventKind::kToDevice:
      waitingForHost_ = true;
      if (!inbox_.empty()) {
        const Bytes message = std::move(inbox_.front());
        inbox_.erase(inbox_.begin());
        OnHostMessage(message);
        return;
      }
      At(bound, step_, [this, &event, bound] {
        Diverge(event.line, Expected(event) + ", nothing came within " + Seconds(bound));
      });
      WatchHostClosing(event, 0);
      break;
    case EventKind::kPortAppeared:
      At(gap, step_, [this] {
        Publish();
        Done();
      });
      break;
    case EventKind::kPortVanished:
      At(gap, step_, [this] {
        Withdraw();
        hostOpened_ = false;
        Done();
      });
      break;
    case EventKind::kPortOpened:
    case EventKind::kPortClosed: {
      const bool opened = event.kind == EventKind::kPortOpened;
      AwaitListening(
          opened, bound,
          [this, opened] {
            hostOpened_ = opened;
            Done();
          },
          [this, &event, opened, bound] {
            Diverge(event.line, std::string("the updater did not ") + (opened ? "open" : "close") +
                                    " the port \"" + options_.portName + "\" within " +
                                    Seconds(bound));
          });
      break;
    }
    case EventKind::kEnd:
    case EventKind::kLost:
      Done();
      break;
  }
}

void ReplayPlayer::Done() {
  lastMicros_ = session_.events[next_].micros;
  ++next_;
  ++step_;
  waitingForHost_ = false;
  PlayNext();
}

void ReplayPlayer::AwaitListening(bool listening, platform::Millis left, std::function<void()> then,
                                  std::function<void()> late) {
  if (ports_->HostListening() == listening) {
    then();
    return;
  }
  if (left <= 0) {
    late();
    return;
  }
  const platform::Millis wait = std::min(kListeningPoll, left);
  At(wait, step_, [this, listening, left, wait, then = std::move(then), late = std::move(late)] {
    AwaitListening(listening, left - wait, then, late);
  });
}

void ReplayPlayer::WatchHostClosing(const SessionEvent& event, platform::Millis closedFor) {
  At(kListeningPoll, step_, [this, &event, closedFor] {
    const platform::Millis closed =
        hostOpened_ && !ports_->HostListening() ? closedFor + kListeningPoll : 0;
    if (closed >= kClosedGrace) {
      Diverge(event.line, Expected(event) + ", but the updater closed the port");
      return;
    }
    WatchHostClosing(event, closed);
  });
}

void ReplayPlayer::OnHostMessage(Bytes message) {
  if (ended_) return;
  if (lingering_) {
    Diverge(EndLine(), "expected nothing more, " + Came(message, false));
    return;
  }
  const SessionEvent& event = session_.events[next_];
  if (waitingForHost_) {
    if (Matches(event, message)) {
      Done();
    } else {
      Diverge(event.line, Expected(event) + ", " + Came(message, event.block.has_value()));
    }
    return;
  }
  // Between the ports' events a message may come before its event is reached.
  inbox_.push_back(std::move(message));
}

bool ReplayPlayer::Matches(const SessionEvent& expected, const Bytes& came) const {
  if (!expected.block) return came == expected.bytes;
  const std::optional<uint32_t> block = BulkDumpBlock(came);
  return block && platform::session::SummarizeBlock(*block, came) == *expected.block;
}

void ReplayPlayer::Publish() {
  if (published_) return;
  published_ = true;
  ports_->Publish({options_.portName, options_.portName},
                  [weak = weak_from_this(), &scheduler = scheduler_](Bytes message) {
                    scheduler.Post(0, [weak, message = std::move(message)]() mutable {
                      if (const auto self = weak.lock()) self->OnHostMessage(std::move(message));
                    });
                  });
}

void ReplayPlayer::Withdraw() {
  if (!published_) return;
  published_ = false;
  ports_->Withdraw();
}

void ReplayPlayer::Diverge(size_t line, std::string what) {
  ReplayOutcome outcome;
  outcome.line = line;
  outcome.what = std::move(what);
  outcome.events = session_.events.size();
  Finish(std::move(outcome));
}

void ReplayPlayer::Finish(ReplayOutcome outcome) {
  if (ended_) return;
  ended_ = true;
  Withdraw();
  {
    std::lock_guard lock(outcomeMutex_);
    outcome_ = outcome;
  }
  if (finished_) finished_(outcome);
}

bool ReplayPlayer::Concerns(const SessionEvent& event) const {
  switch (event.kind) {
    case EventKind::kToDevice:
    case EventKind::kFromDevice:
      return true;
    case EventKind::kPortAppeared:
    case EventKind::kPortVanished:
      return devicePorts_.contains(event.port);
    case EventKind::kPortOpened:
    case EventKind::kPortClosed:
      return readPorts_.contains(event.port);
    case EventKind::kEnd:
    case EventKind::kLost:
      return false;
  }
  return false;
}

platform::Millis ReplayPlayer::Scaled(int64_t micros) const {
  const double millis = static_cast<double>(std::max<int64_t>(micros, 0)) / kMicrosPerMilli;
  // A gap of weeks is as good as forever, and leaves room for the slack on top.
  return static_cast<platform::Millis>(
      std::llround(std::min(millis / options_.speed, kLongestGap)));
}

size_t ReplayPlayer::EndLine() const {
  // "end" is the recording's last line, right after its last event.
  return session_.events.empty() ? 2 : session_.events.back().line + 1;
}

void ReplayPlayer::At(platform::Millis delay, size_t step, std::function<void()> work) {
  scheduler_.Post(delay, [weak = weak_from_this(), step, work = std::move(work)] {
    const auto self = weak.lock();
    if (!self || self->ended_ || self->step_ != step) return;
    work();
  });
}

}  // namespace orsa::devsim
