#include "platform/midi/DefaultDriver.h"

namespace orsa::platform::midi {
namespace {

// No ports: every open fails as for an id out of range.
class NullDriver final : public IMidiDriver {
 public:
  uint32_t InputCount() override { return 0; }
  MidiResult InputName(uint32_t, std::wstring& name) override {
    name.clear();
    return kBadDeviceId;
  }
  uint32_t OutputCount() override { return 0; }
  MidiResult OutputName(uint32_t, std::wstring& name) override {
    name.clear();
    return kBadDeviceId;
  }
  MidiResult OpenInput(MidiInHandle* port, uint32_t, MidiInProc, void*) override {
    *port = nullptr;
    return kBadDeviceId;
  }
  MidiResult PrepareInputHeader(MidiInHandle, MidiHeader*) override { return kInvalidHandle; }
  MidiResult UnprepareInputHeader(MidiInHandle, MidiHeader*) override { return kInvalidHandle; }
  MidiResult AddInputBuffer(MidiInHandle, MidiHeader*) override { return kInvalidHandle; }
  MidiResult StartInput(MidiInHandle) override { return kInvalidHandle; }
  MidiResult StopInput(MidiInHandle) override { return kInvalidHandle; }
  MidiResult ResetInput(MidiInHandle) override { return kInvalidHandle; }
  MidiResult CloseInput(MidiInHandle) override { return kInvalidHandle; }
  MidiResult OpenOutput(MidiOutHandle* port, uint32_t, MidiOutProc, void*) override {
    *port = nullptr;
    return kBadDeviceId;
  }
  MidiResult PrepareOutputHeader(MidiOutHandle, MidiHeader*) override { return kInvalidHandle; }
  MidiResult UnprepareOutputHeader(MidiOutHandle, MidiHeader*) override { return kInvalidHandle; }
  MidiResult SendLong(MidiOutHandle, MidiHeader*) override { return kInvalidHandle; }
  MidiResult ResetOutput(MidiOutHandle) override { return kInvalidHandle; }
  MidiResult CloseOutput(MidiOutHandle) override { return kInvalidHandle; }
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateNullDriver() {
  return std::make_shared<NullDriver>();
}

}  // namespace orsa::platform::midi
