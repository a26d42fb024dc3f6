#include "platform/midi/SystemDriver.h"

#include <functional>
#include <mutex>

#include "platform/midi/DefaultDriver.h"
#include "platform/midi/ForwardingDriver.h"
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
class SelectingDriver final : public ForwardingDriver {
 public:
  explicit SelectingDriver(std::function<std::shared_ptr<IMidiDriver>()> select)
      : select_(std::move(select)) {}

  void CloseForExit() override {
    std::shared_ptr<IMidiDriver> selected;
    {
      std::lock_guard lock(mutex_);
      closedForExit_ = true;
      selected = selected_;
    }
    if (selected) selected->CloseForExit();
  }

 protected:
  // The backend in use, or one without ports while none serves; a listing asks again. Once
  // chosen, a backend stays for the driver's life, so the reference outlives the call.
  IMidiDriver& Target(bool listing) override {
    std::lock_guard lock(mutex_);
    if (!selected_ && listing && !closedForExit_) selected_ = select_();
    return selected_ ? *selected_ : *none_;
  }

 private:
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
