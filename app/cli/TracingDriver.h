#pragma once
// A MIDI driver that writes every System Exclusive message sent and received to standard error,
// in hex with the clock's millisecond timestamp, and otherwise passes everything to the driver it
// wraps.

#include <map>
#include <memory>
#include <mutex>

#include "platform/midi/MidiDriver.h"

namespace orsa::cli {

class TracingDriver final : public platform::midi::IMidiDriver {
 public:
  explicit TracingDriver(std::shared_ptr<platform::midi::IMidiDriver> inner);
  ~TracingDriver() override;

  uint32_t InputCount() override { return inner_->InputCount(); }
  platform::midi::MidiResult InputName(uint32_t id, std::wstring& name) override {
    return inner_->InputName(id, name);
  }
  uint32_t OutputCount() override { return inner_->OutputCount(); }
  platform::midi::MidiResult OutputName(uint32_t id, std::wstring& name) override {
    return inner_->OutputName(id, name);
  }

  platform::midi::MidiResult OpenInput(platform::midi::MidiInHandle* port, uint32_t id,
                                       platform::midi::MidiInProc callback,
                                       void* instance) override;
  platform::midi::MidiResult PrepareInputHeader(platform::midi::MidiInHandle port,
                                                platform::midi::MidiHeader* header) override {
    return inner_->PrepareInputHeader(port, header);
  }
  platform::midi::MidiResult UnprepareInputHeader(platform::midi::MidiInHandle port,
                                                  platform::midi::MidiHeader* header) override {
    return inner_->UnprepareInputHeader(port, header);
  }
  platform::midi::MidiResult AddInputBuffer(platform::midi::MidiInHandle port,
                                            platform::midi::MidiHeader* header) override {
    return inner_->AddInputBuffer(port, header);
  }
  platform::midi::MidiResult StartInput(platform::midi::MidiInHandle port) override {
    return inner_->StartInput(port);
  }
  platform::midi::MidiResult StopInput(platform::midi::MidiInHandle port) override {
    return inner_->StopInput(port);
  }
  platform::midi::MidiResult ResetInput(platform::midi::MidiInHandle port) override {
    return inner_->ResetInput(port);
  }
  platform::midi::MidiResult CloseInput(platform::midi::MidiInHandle port) override;

  platform::midi::MidiResult OpenOutput(platform::midi::MidiOutHandle* port, uint32_t id,
                                        platform::midi::MidiOutProc callback,
                                        void* instance) override {
    return inner_->OpenOutput(port, id, callback, instance);
  }
  platform::midi::MidiResult PrepareOutputHeader(platform::midi::MidiOutHandle port,
                                                 platform::midi::MidiHeader* header) override {
    return inner_->PrepareOutputHeader(port, header);
  }
  platform::midi::MidiResult UnprepareOutputHeader(platform::midi::MidiOutHandle port,
                                                   platform::midi::MidiHeader* header) override {
    return inner_->UnprepareOutputHeader(port, header);
  }
  platform::midi::MidiResult SendLong(platform::midi::MidiOutHandle port,
                                      platform::midi::MidiHeader* header) override;
  platform::midi::MidiResult ResetOutput(platform::midi::MidiOutHandle port) override {
    return inner_->ResetOutput(port);
  }
  platform::midi::MidiResult CloseOutput(platform::midi::MidiOutHandle port) override {
    return inner_->CloseOutput(port);
  }
  void CloseForExit() override { inner_->CloseForExit(); }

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
