/*
 * Connects the shared whole-message driver to the page's Web MIDI calls. Listing copies names and
 * ids out of the browser, and opening uses the id found in that listing. Received messages wait on
 * the page's side until a pump calls Deliver, which passes them to the open inputs and then
 * reports finished sends. Host callbacks for received messages and sends therefore come from that
 * round.
 */
#include "platform/midi/webmidi/WebMidiDriver.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/midi/DefaultDriver.h"
#include "platform/midi/common/PortListing.h"
#include "platform/midi/common/WholeMessageDriver.h"
#include "platform/midi/webmidi/WebMidiCalls.h"
#include "platform/midi/webmidi/WebMidiPorts.h"
#include "platform/web/Cooperative.h"

namespace orsa::platform::midi {
namespace {

// Values of the `what` argument of orsa_webmidi_listed.
constexpr int kNameField = 0;
constexpr int kIdField = 1;

// Copies the string and frees the malloc'd original; an index past the end gives an empty string.
std::string TakeListed(int direction, int index, int what) {
  char* text = orsa_webmidi_listed(direction, index, what);
  if (text == nullptr) return {};
  std::string taken(text);
  std::free(text);
  return taken;
}

int BrowserDirection(Direction direction) {
  return direction == Direction::kInput ? 0 : 1;
}

// Port identity: MIDIPort.id, unique in the browser and kept across a device's reboots.
class WebMidiDriver final : public WholeMessageDriver<WebMidiInPort, WebMidiOutPort, std::string> {
 public:
  ~WebMidiDriver() override { ReleaseAll(); }

  MidiResult OpenInput(MidiInHandle* port, uint32_t id, MidiInProc callback,
                       void* instance) override {
    return Open<WebMidiInPort>(Direction::kInput, port, id, callback, instance);
  }

  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, MidiOutProc callback,
                        void* instance) override {
    return Open<WebMidiOutPort>(Direction::kOutput, port, id, callback, instance);
  }

  // One delivery round on the main fiber: what the browser received, then the sends' reports.
  void Deliver() {
    std::vector<uint8_t> bytes;
    while (const uint32_t length = orsa_webmidi_pending_length()) {
      // The take call is told no size, so the buffer must already have the length just asked for.
      bytes.resize(length);
      const BrowserPort from = orsa_webmidi_take(bytes.data());
      WebMidiInPort* target = nullptr;
      // The walk visits inputs and outputs alike; the type test keeps the assignment from being
      // compiled for outputs. A message whose handle matches no open input is already taken, so it
      // is dropped and doesn't block the ones behind it.
      ForEachOpen([&](auto& open) {
        if constexpr (std::is_same_v<std::decay_t<decltype(open)>, WebMidiInPort>) {
          if (open.browserPort == from) target = &open;
        }
      });
      if (target != nullptr) target->Messages().Deliver(bytes.data(), bytes.size());
    }
    // Gathered first and reported afterwards, so the completion callbacks run when the walk over
    // the open ports is over.
    std::vector<WebMidiSender*> senders;
    ForEachOpen([&](auto& open) {
      if constexpr (std::is_same_v<std::decay_t<decltype(open)>, WebMidiOutPort>) {
        senders.push_back(&open.Sender());
      }
    });
    for (WebMidiSender* sender : senders) sender->ReportSent();
  }

 private:
  // Opens the port listed as `id` by its MIDIPort.id: the same port even if the listing has
  // changed since, and none if it has gone.
  template <typename Port, typename Handle, typename Proc>
  MidiResult Open(Direction direction, Handle* port, uint32_t id, Proc callback, void* instance) {
    // A callback is required here, as the ports call it without a check.
    if (port == nullptr || callback == nullptr) return kInvalidParameter;
    *port = nullptr;
    ReapClosed();
    const std::optional<std::string> chosen = Listed(direction, id);
    if (!chosen) return kBadDeviceId;
    const BrowserPort opened = orsa_webmidi_open(BrowserDirection(direction), chosen->c_str());
    // The id was listed, but the browser no longer has that port connected.
    if (opened == 0) return kNoDriver;
    *port = Add(std::make_unique<Port>(opened, callback, instance));
    return kNoError;
  }

  std::vector<ListedPort<std::string>> List(Direction direction) override {
    const int browser = BrowserDirection(direction);
    // Must come before the TakeListed calls: their indexes refer to the browser's last listing of
    // this direction.
    const int count = orsa_webmidi_list(browser);
    std::vector<ListedPort<std::string>> ports;
    for (int i = 0; i < count; ++i) {
      ListedPort<std::string> port;
      port.identity = TakeListed(browser, i, kIdField);
      port.name = TakeListed(browser, i, kNameField);
      ports.push_back(std::move(port));
    }
    return ports;
  }
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateWebMidiDriver() {
  auto driver = std::make_shared<WebMidiDriver>();
  // The pump holds the driver weakly, so registering it doesn't keep the driver alive; once the
  // driver is gone, the pump does nothing.
  web::AddPump([weak = std::weak_ptr<WebMidiDriver>(driver)] {
    if (const std::shared_ptr<WebMidiDriver> alive = weak.lock()) alive->Deliver();
  });
  return driver;
}

// Makes Web MIDI the default backend where this definition is linked; the notice argument is not
// used.
std::shared_ptr<IMidiDriver> CreateDefaultDriver(SystemNotice) {
  return CreateWebMidiDriver();
}

}  // namespace orsa::platform::midi
