#include "platform/midi/SystemDriver.h"

#include <functional>
#include <mutex>

#include "platform/midi/DefaultDriver.h"
#ifdef ORSA_HAVE_RTMIDI
#include "platform/midi/rtmidi/RtMidiDriver.h"
#endif
#ifdef ORSA_HAVE_JACK
#include "platform/midi/jack/JackDriver.h"
#endif

namespace orsa::platform::midi {
namespace {

std::shared_ptr<IMidiDriver> Alsa() {
#ifdef ORSA_HAVE_RTMIDI
  if (AlsaSequencerPresent()) return CreateRtMidiDriver();
#endif
  return nullptr;
}

std::shared_ptr<IMidiDriver> Jack(bool onlyWhenRunning) {
#ifdef ORSA_HAVE_JACK
  if (!onlyWhenRunning || JackServerRunning()) return CreateJackDriver();
#else
  (void)onlyWhenRunning;
#endif
  return nullptr;
}

// Asks for its backend at each listing until one serves, then stays with it.
class SelectingDriver final : public IMidiDriver {
 public:
  explicit SelectingDriver(std::function<std::shared_ptr<IMidiDriver>()> select)
      : select_(std::move(select)) {}

  uint32_t InputCount() override { return Selected(true)->InputCount(); }
  MidiResult InputName(uint32_t id, std::wstring& name) override {
    return Selected(false)->InputName(id, name);
  }
  uint32_t OutputCount() override { return Selected(true)->OutputCount(); }
  MidiResult OutputName(uint32_t id, std::wstring& name) override {
    return Selected(false)->OutputName(id, name);
  }
  MidiResult OpenInput(MidiInHandle* port, uint32_t id, MidiInProc callback,
                       void* instance) override {
    return Selected(false)->OpenInput(port, id, callback, instance);
  }
  MidiResult PrepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    return Selected(false)->PrepareInputHeader(port, header);
  }
  MidiResult UnprepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    return Selected(false)->UnprepareInputHeader(port, header);
  }
  MidiResult AddInputBuffer(MidiInHandle port, MidiHeader* header) override {
    return Selected(false)->AddInputBuffer(port, header);
  }
  MidiResult StartInput(MidiInHandle port) override { return Selected(false)->StartInput(port); }
  MidiResult StopInput(MidiInHandle port) override { return Selected(false)->StopInput(port); }
  MidiResult ResetInput(MidiInHandle port) override { return Selected(false)->ResetInput(port); }
  MidiResult CloseInput(MidiInHandle port) override { return Selected(false)->CloseInput(port); }
  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, MidiOutProc callback,
                        void* instance) override {
    return Selected(false)->OpenOutput(port, id, callback, instance);
  }
  MidiResult PrepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    return Selected(false)->PrepareOutputHeader(port, header);
  }
  MidiResult UnprepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    return Selected(false)->UnprepareOutputHeader(port, header);
  }
  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override {
    return Selected(false)->SendLong(port, header);
  }
  MidiResult ResetOutput(MidiOutHandle port) override { return Selected(false)->ResetOutput(port); }
  MidiResult CloseOutput(MidiOutHandle port) override { return Selected(false)->CloseOutput(port); }
  void CloseForExit() override {
    std::shared_ptr<IMidiDriver> selected;
    {
      std::lock_guard lock(mutex_);
      closedForExit_ = true;
      selected = selected_;
    }
    if (selected) selected->CloseForExit();
  }

 private:
  // The backend in use, or one without ports while none serves; a listing asks again.
  std::shared_ptr<IMidiDriver> Selected(bool listing) {
    std::lock_guard lock(mutex_);
    if (!selected_ && listing && !closedForExit_) selected_ = select_();
    return selected_ ? selected_ : none_;
  }

  const std::function<std::shared_ptr<IMidiDriver>()> select_;
  const std::shared_ptr<IMidiDriver> none_ = CreateNullDriver();
  std::mutex mutex_;
  std::shared_ptr<IMidiDriver> selected_;
  bool closedForExit_ = false;
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateSystemMidiDriver(SystemMidiApi api) {
  switch (api) {
    case SystemMidiApi::kAlsa:
      return std::make_shared<SelectingDriver>([] { return Alsa(); });
    case SystemMidiApi::kJack:
      return std::make_shared<SelectingDriver>([] { return Jack(false); });
    case SystemMidiApi::kAuto:
      break;
  }
  return std::make_shared<SelectingDriver>([]() -> std::shared_ptr<IMidiDriver> {
    if (auto alsa = Alsa()) return alsa;
    return Jack(true);
  });
}

}  // namespace orsa::platform::midi
