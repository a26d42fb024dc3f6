#pragma once
// Playing the device's side of a recorded session instead of simulating a device: the ports
// appear and vanish when the recording has them do so, every message the device sent is sent
// again after its recorded gap (scaled by the speed), and every message the host sent must come
// again, the same, in time. The first difference ends the replay, naming the recording's line.
//
// Everything runs as scheduler tasks, so on the virtual clock a replay is exact and repeatable.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devsim/DeviceConfig.h"
#include "devsim/DevicePorts.h"
#include "platform/Scheduler.h"
#include "platform/session/SessionReader.h"

namespace orsa::devsim {

struct ReplayOptions {
  // The device's ports are published under this name, whatever the recording calls them.
  std::string portName = kDefaultPortName;
  double speed = 1.0;  // 2: twice as fast
  // Added, unscaled, to the recorded gap before a wait for the host gives up.
  platform::Millis slack = 30'000;
  // How long the ports stay up after the last event.
  platform::Millis linger = 1000;
};

struct ReplayOutcome {
  bool complete = false;
  size_t line = 0;     // where the host diverged, 1-based
  std::string what{};  // how
  size_t events = 0;   // in the recording
};

// Reads a recording for replaying; throws SessionError, also for a device message recorded as a
// block summary, which cannot be sent.
platform::session::Session LoadReplay(const std::filesystem::path& path);
// The same check on a session read elsewhere.
void CheckReplayable(const platform::session::Session& session);

class ReplayPlayer : public std::enable_shared_from_this<ReplayPlayer> {
 public:
  using Finished = std::function<void(const ReplayOutcome&)>;

  // The scheduler must outlive every task the player posts; `finished` is called once, on the
  // scheduler's thread, with the ports already withdrawn.
  static std::shared_ptr<ReplayPlayer> Create(platform::IScheduler& scheduler,
                                              std::shared_ptr<IDevicePorts> ports,
                                              platform::session::Session session,
                                              ReplayOptions options, Finished finished = {});
  ~ReplayPlayer();
  ReplayPlayer(const ReplayPlayer&) = delete;
  ReplayPlayer& operator=(const ReplayPlayer&) = delete;

  void Start();
  // Set once the replay has ended, well or not.
  std::optional<ReplayOutcome> Outcome() const;

 private:
  using Bytes = std::vector<uint8_t>;

  ReplayPlayer(platform::IScheduler& scheduler, std::shared_ptr<IDevicePorts> ports,
               platform::session::Session session, ReplayOptions options, Finished finished);

  // All of these run on the scheduler's thread.
  void Begin();
  // Plays events until one has to wait; never re-entered.
  void PlayNext();
  void PlayOne();
  void Play(const platform::session::SessionEvent& event);
  void Done();
  // Polls the ports until the host is (or is no longer) listening, for at most `left`; then
  // `then`, or `late` when it does not happen.
  void AwaitListening(bool listening, platform::Millis left, std::function<void()> then,
                      std::function<void()> late);
  // While a host message is awaited: ends the replay when the host has let go of the port it
  // reads, which the recording has it hold.
  void WatchHostClosing(const platform::session::SessionEvent& event, platform::Millis closedFor);
  bool Matches(const platform::session::SessionEvent& expected, const Bytes& came) const;
  void OnHostMessage(Bytes message);
  void Publish();
  void Withdraw();
  void Diverge(size_t line, std::string what);
  void Finish(ReplayOutcome outcome);

  bool Concerns(const platform::session::SessionEvent& event) const;
  platform::Millis Scaled(int64_t micros) const;
  size_t EndLine() const;
  // Posts `work` after `delay`, dropped if the player has moved on from `step` or is gone.
  void At(platform::Millis delay, size_t step, std::function<void()> work);

  platform::IScheduler& scheduler_;
  std::shared_ptr<IDevicePorts> ports_;
  platform::session::Session session_;
  ReplayOptions options_;
  Finished finished_;
  std::set<std::string> devicePorts_;  // names that carried messages
  std::set<std::string> readPorts_;    // names the host read the device's messages from

  size_t next_ = 0;         // the event being played
  size_t step_ = 0;         // counts events done, so that stale tasks can tell
  int64_t lastMicros_ = 0;  // recorded time of the last event done
  bool waitingForHost_ = false;
  bool lingering_ = false;
  bool published_ = false;
  bool hostOpened_ = false;  // the recording has the host hold the port it reads
  bool ended_ = false;
  bool playing_ = false;      // inside PlayNext's loop
  bool playAgain_ = false;    // an event was done inside it: the loop plays the next
  std::vector<Bytes> inbox_;  // host messages not yet compared

  mutable std::mutex outcomeMutex_;
  std::optional<ReplayOutcome> outcome_;
};

}  // namespace orsa::devsim
