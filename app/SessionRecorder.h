#pragma once
// A MIDI driver that records the session with the device as it passes: every System Exclusive
// message sent and received with its port's name, the ports the host opens and closes, and the
// input ports that appear and vanish between the host's listings. It hands each event to every
// one of its writers (the trace, a recording, the run log), each writing on a thread of its own
// (platform/session/QueuedWriter.h), so that no caller, the MIDI input's thread above all, ever
// waits on a write; and otherwise hands every call to the driver it wraps.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/ForwardingDriver.h"
#include "platform/session/QueuedWriter.h"
#include "platform/session/SessionWriter.h"

namespace orsa {

class SessionRecorder final : public platform::midi::ForwardingDriver {
 public:
  using Writers = std::vector<std::unique_ptr<platform::session::SessionWriter>>;
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  using Trouble = platform::session::QueuedWriter::Trouble;

  // How one writer ended.
  struct WriterOutcome {
    std::string name;
    uint64_t dropped = 0;  // events it could not keep up with
    std::string failure;   // why a line could not be written; empty when every one was
    bool complete = true;  // everything queued was written by Finish's deadline
  };

  // Times are counted from now, on `now`; `trouble` hears of a writer's trouble as it happens.
  SessionRecorder(std::shared_ptr<platform::midi::IMidiDriver> inner, Writers writers,
                  Now now = &std::chrono::steady_clock::now, Trouble trouble = {});
  // Finishes.
  ~SessionRecorder() override;

  // Ends every writer's session ("end"), giving the writers a moment to write what they hold;
  // later events are not recorded.
  void Finish();
  // How each writer ended, once finished.
  std::vector<WriterOutcome> Outcomes() const;

  uint32_t InputCount() override;
  platform::midi::MidiResult InputName(uint32_t id, std::wstring& name) override;
  platform::midi::MidiResult OpenInput(platform::midi::MidiInHandle* port, uint32_t id,
                                       platform::midi::MidiInProc callback,
                                       void* instance) override;
  platform::midi::MidiResult CloseInput(platform::midi::MidiInHandle port) override;
  platform::midi::MidiResult OpenOutput(platform::midi::MidiOutHandle* port, uint32_t id,
                                        platform::midi::MidiOutProc callback,
                                        void* instance) override;
  platform::midi::MidiResult CloseOutput(platform::midi::MidiOutHandle port) override;
  platform::midi::MidiResult SendLong(platform::midi::MidiOutHandle port,
                                      platform::midi::MidiHeader* header) override;

 protected:
  platform::midi::IMidiDriver& Target(bool) override { return *inner_; }

 private:
  // One open input: its name, and the host's callback, called after its data has been recorded.
  struct InputTap {
    SessionRecorder* recorder;
    std::string name;
    platform::midi::MidiInProc callback;
    void* instance;
  };
  static void TapCallback(platform::midi::MidiInHandle port, uint32_t message, void* instance,
                          uintptr_t param1, uintptr_t param2);

  // Each writes to every writer, with the time taken under the lock so that times never go back.
  void RecordMessage(bool toDevice, const std::string& port, const uint8_t* bytes, uint32_t length);
  void RecordPort(platform::session::EventKind kind, const std::string& port);
  void RecordLost();
  int64_t MicrosLocked() const;
  // Writes "+" and "-" for what a complete listing changed since the last one.
  void CompleteListingLocked();

  std::shared_ptr<platform::midi::IMidiDriver> inner_;
  Now now_;
  const std::chrono::steady_clock::time_point start_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<platform::session::QueuedWriter>> writers_;
  bool finished_ = false;
  std::vector<WriterOutcome> outcomes_;
  std::map<platform::midi::MidiInHandle, std::unique_ptr<InputTap>> inputs_;
  std::map<platform::midi::MidiOutHandle, std::string> outputs_;
  // The input listing in progress (a name for each id once asked), and the last complete one.
  std::optional<std::vector<std::optional<std::string>>> listing_;
  std::vector<std::string> listed_;
};

}  // namespace orsa
