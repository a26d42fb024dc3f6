#pragma once
// A driver that hands every call to another one; test drivers derive from it and change only the
// calls they are about.

#include <memory>
#include <string>
#include <utility>

#include "platform/midi/MidiDriver.h"

namespace orsa::testing {

class ForwardingMidiDriver : public platform::midi::IMidiDriver {
 public:
  using MidiResult = platform::midi::MidiResult;
  using MidiHeader = platform::midi::MidiHeader;
  using MidiInHandle = platform::midi::MidiInHandle;
  using MidiOutHandle = platform::midi::MidiOutHandle;

  explicit ForwardingMidiDriver(std::shared_ptr<IMidiDriver> inner) : inner_(std::move(inner)) {}

  uint32_t InputCount() override { return inner_->InputCount(); }
  MidiResult InputName(uint32_t id, std::wstring& name) override {
    return inner_->InputName(id, name);
  }
  uint32_t OutputCount() override { return inner_->OutputCount(); }
  MidiResult OutputName(uint32_t id, std::wstring& name) override {
    return inner_->OutputName(id, name);
  }
  MidiResult InputIdentity(uint32_t id, platform::midi::PortIdentity& identity) override {
    return inner_->InputIdentity(id, identity);
  }
  MidiResult OutputIdentity(uint32_t id, platform::midi::PortIdentity& identity) override {
    return inner_->OutputIdentity(id, identity);
  }
  MidiResult OpenInput(MidiInHandle* port, uint32_t id, platform::midi::MidiInProc callback,
                       void* instance) override {
    return inner_->OpenInput(port, id, callback, instance);
  }
  MidiResult PrepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    return inner_->PrepareInputHeader(port, header);
  }
  MidiResult UnprepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    return inner_->UnprepareInputHeader(port, header);
  }
  MidiResult AddInputBuffer(MidiInHandle port, MidiHeader* header) override {
    return inner_->AddInputBuffer(port, header);
  }
  MidiResult StartInput(MidiInHandle port) override { return inner_->StartInput(port); }
  MidiResult StopInput(MidiInHandle port) override { return inner_->StopInput(port); }
  MidiResult ResetInput(MidiInHandle port) override { return inner_->ResetInput(port); }
  MidiResult CloseInput(MidiInHandle port) override { return inner_->CloseInput(port); }
  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, platform::midi::MidiOutProc callback,
                        void* instance) override {
    return inner_->OpenOutput(port, id, callback, instance);
  }
  MidiResult PrepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    return inner_->PrepareOutputHeader(port, header);
  }
  MidiResult UnprepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    return inner_->UnprepareOutputHeader(port, header);
  }
  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override {
    return inner_->SendLong(port, header);
  }
  MidiResult ResetOutput(MidiOutHandle port) override { return inner_->ResetOutput(port); }
  MidiResult CloseOutput(MidiOutHandle port) override { return inner_->CloseOutput(port); }

 private:
  std::shared_ptr<IMidiDriver> inner_;
};

}  // namespace orsa::testing
