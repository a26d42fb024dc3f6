#pragma once
// A MIDI driver that writes every System Exclusive message sent and received to standard error,
// in hex with the clock's millisecond timestamp, and otherwise passes everything to the driver it
// wraps.

#include <map>
#include <memory>
#include <mutex>

#include "platform/midi/ForwardingDriver.h"

namespace orsa::cli {

class TracingDriver final : public platform::midi::ForwardingDriver {
 public:
  explicit TracingDriver(std::shared_ptr<platform::midi::IMidiDriver> inner);
  ~TracingDriver() override;

  platform::midi::MidiResult OpenInput(platform::midi::MidiInHandle* port, uint32_t id,
                                       platform::midi::MidiInProc callback,
                                       void* instance) override;
  platform::midi::MidiResult CloseInput(platform::midi::MidiInHandle port) override;
  platform::midi::MidiResult SendLong(platform::midi::MidiOutHandle port,
                                      platform::midi::MidiHeader* header) override;

 protected:
  platform::midi::IMidiDriver& Target(bool) override { return *inner_; }

 private:
  // The callback of one open input, called after its data has been traced.
  struct InputTap {
    platform::midi::MidiInProc callback;
    void* instance;
  };
  static void TapCallback(platform::midi::MidiInHandle port, uint32_t message, void* instance,
                          uintptr_t param1, uintptr_t param2);

  std::shared_ptr<platform::midi::IMidiDriver> inner_;
  std::mutex mutex_;
  std::map<platform::midi::MidiInHandle, std::unique_ptr<InputTap>> taps_;
};

// One trace line: "<ms> ms  -> F0 43 ... F7" for sent, "<-" for received.
void TraceSysEx(bool sent, const uint8_t* bytes, uint32_t length);

}  // namespace orsa::cli
