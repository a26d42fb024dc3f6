#pragma once
// A driver that hands every call to another driver: the base of drivers that add something on the
// way (a trace) or decide which backend serves (the system's choice). A derived driver overrides
// only the calls it adds to.

#include <memory>

#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

class ForwardingDriver : public IMidiDriver {
 public:
  uint32_t InputCount() override { return Target(true).InputCount(); }
  MidiResult InputName(uint32_t id, std::wstring& name) override {
    return Target(false).InputName(id, name);
  }
  uint32_t OutputCount() override { return Target(true).OutputCount(); }
  MidiResult OutputName(uint32_t id, std::wstring& name) override {
    return Target(false).OutputName(id, name);
  }
  MidiResult InputIdentity(uint32_t id, PortIdentity& identity) override {
    return Target(false).InputIdentity(id, identity);
  }
  MidiResult OutputIdentity(uint32_t id, PortIdentity& identity) override {
    return Target(false).OutputIdentity(id, identity);
  }
  MidiResult OpenInput(MidiInHandle* port, uint32_t id, MidiInProc callback,
                       void* instance) override {
    return Target(false).OpenInput(port, id, callback, instance);
  }
  MidiResult PrepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    return Target(false).PrepareInputHeader(port, header);
  }
  MidiResult UnprepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    return Target(false).UnprepareInputHeader(port, header);
  }
  MidiResult AddInputBuffer(MidiInHandle port, MidiHeader* header) override {
    return Target(false).AddInputBuffer(port, header);
  }
  MidiResult StartInput(MidiInHandle port) override { return Target(false).StartInput(port); }
  MidiResult StopInput(MidiInHandle port) override { return Target(false).StopInput(port); }
  MidiResult ResetInput(MidiInHandle port) override { return Target(false).ResetInput(port); }
  MidiResult CloseInput(MidiInHandle port) override { return Target(false).CloseInput(port); }
  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, MidiOutProc callback,
                        void* instance) override {
    return Target(false).OpenOutput(port, id, callback, instance);
  }
  MidiResult PrepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    return Target(false).PrepareOutputHeader(port, header);
  }
  MidiResult UnprepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    return Target(false).UnprepareOutputHeader(port, header);
  }
  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override {
    return Target(false).SendLong(port, header);
  }
  MidiResult ResetOutput(MidiOutHandle port) override { return Target(false).ResetOutput(port); }
  MidiResult CloseOutput(MidiOutHandle port) override { return Target(false).CloseOutput(port); }
  void CloseForExit() override { Target(false).CloseForExit(); }

 protected:
  // The driver a call goes to; `listing` for the calls that list the ports afresh.
  virtual IMidiDriver& Target(bool listing) = 0;
};

}  // namespace orsa::platform::midi
