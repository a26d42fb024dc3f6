#include "platform/midi/SystemDriver.h"

#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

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

// One attempt to choose a backend: the backend, or none; and what the user should know about it.
struct Selection {
  std::shared_ptr<IMidiDriver> driver;
  std::string remark;  // with a driver: why another system was passed over; without: why none
  std::string name;    // of the system chosen
};

constexpr char kAlsaName[] = "the ALSA sequencer";
constexpr char kJackName[] = "JACK";
constexpr char kNoJackServer[] = "no JACK server is running";

#ifndef ORSA_HAVE_RTMIDI
// A build without the ALSA backend: the sequencer is never there.
struct AlsaOpening {
  std::shared_ptr<IMidiDriver> driver;
  bool present = false;
  std::string problem;
};
#endif

AlsaOpening TryAlsa() {
#ifdef ORSA_HAVE_RTMIDI
  return OpenRtMidiDriver();
#else
  return {nullptr, false, "this build has no ALSA support"};
#endif
}

// Why the sequencer serves not, in words that fit in a sentence.
std::string AlsaProblem(const AlsaOpening& alsa) {
  return alsa.present ? "the ALSA sequencer cannot be opened (" + alsa.problem + ")"
                      : "there is no ALSA sequencer (" + alsa.problem + ")";
}

std::shared_ptr<IMidiDriver> TryJack(bool onlyWhenRunning) {
#ifdef ORSA_HAVE_JACK
  if (!onlyWhenRunning || JackServerRunning()) return CreateJackDriver();
#else
  (void)onlyWhenRunning;
#endif
  return nullptr;
}

bool JackAnswers() {
#ifdef ORSA_HAVE_JACK
  return JackServerRunning();
#else
  return false;
#endif
}

std::string Sentence(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

Selection SelectAlsa() {
  AlsaOpening alsa = TryAlsa();
  if (alsa.driver) return {std::move(alsa.driver), {}, kAlsaName};
  return {nullptr, Sentence(AlsaProblem(alsa)), kAlsaName};
}

Selection SelectJack() {
  // The driver waits for a server by itself; the user hears once that none answers yet.
  return {TryJack(false), JackAnswers() ? "" : Sentence(kNoJackServer), kJackName};
}

Selection SelectFirstServing() {
  AlsaOpening alsa = TryAlsa();
  if (alsa.driver) return {std::move(alsa.driver), {}, kAlsaName};
  // A sequencer that is there but refuses us is worth a word; a system without one is not.
  const std::string passedOver =
      alsa.present ? Sentence(AlsaProblem(alsa)) + " Using JACK instead." : "";
  if (auto jack = TryJack(true)) return {std::move(jack), passedOver, kJackName};
  return {nullptr,
          Sentence("No MIDI system can be used: " + AlsaProblem(alsa) + ", and " + kNoJackServer),
          {}};
}

// Asks for its backend at each listing until one serves, then stays with it.
class SelectingDriver final : public ForwardingDriver {
 public:
  SelectingDriver(std::function<Selection()> select, SystemNotice notice)
      : select_(std::move(select)), notice_(std::move(notice)) {}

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
    std::optional<std::string> remark;
    IMidiDriver* target = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!selected_ && listing && !closedForExit_) remark = Select();
      target = selected_ ? selected_.get() : none_.get();
    }
    if (remark && !remark->empty() && notice_) notice_(*remark);
    return *target;
  }

 private:
  // Chooses if it can; returns what is to be said of it, said once each.
  std::string Select() {
    Selection selection = select_();
    selected_ = std::move(selection.driver);
    if (!selected_) {
      if (saidNone_) return {};
      saidNone_ = true;
      return selection.remark;
    }
    if (!selection.remark.empty()) return selection.remark;
    // Whoever heard that nothing serves hears what serves now.
    return saidNone_ ? Sentence("Using " + selection.name) : "";
  }

  const std::function<Selection()> select_;
  const SystemNotice notice_;
  const std::shared_ptr<IMidiDriver> none_ = CreateNullDriver();
  std::mutex mutex_;
  std::shared_ptr<IMidiDriver> selected_;
  bool closedForExit_ = false;
  bool saidNone_ = false;
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateSystemMidiDriver(SystemMidiApi api, SystemNotice notice) {
  switch (api) {
    case SystemMidiApi::kAlsa:
      return std::make_shared<SelectingDriver>(&SelectAlsa, std::move(notice));
    case SystemMidiApi::kJack:
      return std::make_shared<SelectingDriver>(&SelectJack, std::move(notice));
    case SystemMidiApi::kAuto:
      break;
  }
  return std::make_shared<SelectingDriver>(&SelectFirstServing, std::move(notice));
}

}  // namespace orsa::platform::midi
