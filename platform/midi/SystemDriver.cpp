#include "platform/midi/SystemDriver.h"

#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/RealTimeDispatcher.h"
#include "platform/midi/DefaultDriver.h"
#include "platform/midi/ForwardingDriver.h"
#include "platform/midi/common/AnswerWatch.h"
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
constexpr char kJackDoesNotAnswer[] = "The JACK server does not answer.";

using Watch = std::shared_ptr<AnswerWatch>;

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

std::shared_ptr<IMidiDriver> TryJack(bool onlyWhenRunning, const Watch& watch) {
#ifdef ORSA_HAVE_JACK
  if (!onlyWhenRunning || JackServerRunning(watch.get())) return CreateJackDriver(watch);
#else
  (void)onlyWhenRunning;
  (void)watch;
#endif
  return nullptr;
}

bool JackAnswers(const Watch& watch) {
#ifdef ORSA_HAVE_JACK
  return JackServerRunning(watch.get());
#else
  (void)watch;
  return false;
#endif
}

std::string Sentence(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

Selection SelectAlsa(const Watch&) {
  AlsaOpening alsa = TryAlsa();
  if (alsa.driver) return {std::move(alsa.driver), {}, kAlsaName};
  return {nullptr, Sentence(AlsaProblem(alsa)), kAlsaName};
}

Selection SelectJack(const Watch& watch) {
  // The driver waits for a server by itself; the user hears once that none answers yet.
  return {TryJack(false, watch), JackAnswers(watch) ? "" : Sentence(kNoJackServer), kJackName};
}

Selection SelectFirstServing(const Watch& watch) {
  AlsaOpening alsa = TryAlsa();
  if (alsa.driver) return {std::move(alsa.driver), {}, kAlsaName};
  // A sequencer that is there but refuses us is worth a word; a system without one is not.
  const std::string passedOver =
      alsa.present ? Sentence(AlsaProblem(alsa)) + " Using JACK instead." : "";
  if (auto jack = TryJack(true, watch)) return {std::move(jack), passedOver, kJackName};
  return {nullptr,
          Sentence("No MIDI system can be used: " + AlsaProblem(alsa) + ", and " + kNoJackServer),
          {}};
}

using Selector = Selection (*)(const Watch&);

// Asks for its backend at each listing until one serves, then stays with it. A call into JACK that
// does not return is said, once for each stall, from the watch's scheduler.
class SelectingDriver final : public ForwardingDriver {
 public:
  SelectingDriver(Selector select, SystemNotice notice, IScheduler* watchScheduler)
      : select_(select), notice_(std::move(notice)) {
    if (watchScheduler == nullptr) {
      ownScheduler_ = std::make_unique<RealTimeDispatcher>();
      watchScheduler = ownScheduler_.get();
    }
    watch_ = std::make_shared<AnswerWatch>(*watchScheduler, kJackAnswerLimit, [notice = notice_] {
      if (notice) notice(kJackDoesNotAnswer);
    });
  }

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
    Selection selection = select_(watch_);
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

  const Selector select_;
  const SystemNotice notice_;
  // Before the backend, which calls into the system under the watch.
  std::unique_ptr<RealTimeDispatcher> ownScheduler_;
  Watch watch_;
  const std::shared_ptr<IMidiDriver> none_ = CreateNullDriver();
  std::mutex mutex_;
  std::shared_ptr<IMidiDriver> selected_;
  bool closedForExit_ = false;
  bool saidNone_ = false;
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateSystemMidiDriver(SystemMidiApi api, SystemNotice notice,
                                                    IScheduler* watchScheduler) {
  switch (api) {
    case SystemMidiApi::kAlsa:
      return std::make_shared<SelectingDriver>(&SelectAlsa, std::move(notice), watchScheduler);
    case SystemMidiApi::kJack:
      return std::make_shared<SelectingDriver>(&SelectJack, std::move(notice), watchScheduler);
    case SystemMidiApi::kAuto:
      break;
  }
  return std::make_shared<SelectingDriver>(&SelectFirstServing, std::move(notice), watchScheduler);
}

}  // namespace orsa::platform::midi
