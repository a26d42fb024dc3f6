#include "platform/midi/rtmidi/RtMidiDriver.h"

#include <RtMidi.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/midi/common/PortListing.h"
#include "platform/midi/common/WholeMessageDriver.h"
#include "platform/midi/rtmidi/AlsaSequencer.h"
#include "platform/midi/rtmidi/InputPort.h"
#include "platform/midi/rtmidi/OutputPort.h"
#include "platform/midi/rtmidi/RtMidiErrors.h"

namespace orsa::platform::midi {
namespace {

constexpr const char* kClientName = "orsa-updater";
constexpr const char* kListClientName = "orsa-updater-list";
constexpr const char* kInputPortName = "in";
constexpr const char* kOutputPortName = "out";

class RtMidiDriver final : public WholeMessageDriver<RtMidiInPort, RtMidiOutPort, AlsaAddress> {
 public:
  // `sequencer`: the listing view, already open, or null to open it at first use.
  explicit RtMidiDriver(std::unique_ptr<AlsaSequencer> sequencer = nullptr)
      : sequencer_(std::move(sequencer)) {}
  ~RtMidiDriver() override { ReleaseAll(); }

  MidiResult OpenInput(MidiInHandle* port, uint32_t id, MidiInProc callback,
                       void* instance) override {
    if (port == nullptr || callback == nullptr) return kInvalidParameter;
    *port = nullptr;
    ReapClosed();
    const std::optional<AlsaAddress> chosen = Listed(Direction::kInput, id);
    if (!chosen) return kBadDeviceId;
    std::lock_guard open(openMutex_);
    AlsaSequencer* sequencer = Sequencer();
    if (sequencer == nullptr) return kNoDriver;
    try {
      auto opened =
          std::make_unique<RtMidiInPort>(RtMidi::LINUX_ALSA, kClientName, callback, instance);
      opened->Input().openVirtualPort(kInputPortName);
      const std::optional<AlsaAddress> own =
          sequencer->FindOwn(kInputPortName, true, TakenAddresses());
      if (!own || !sequencer->Connect(*chosen, *own)) return kNoDriver;
      opened->address = *own;
      *port = Add(std::move(opened));
      return kNoError;
    } catch (...) {
      return kError;
    }
  }

  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, MidiOutProc callback,
                        void* instance) override {
    if (port == nullptr || callback == nullptr) return kInvalidParameter;
    *port = nullptr;
    ReapClosed();
    const std::optional<AlsaAddress> chosen = Listed(Direction::kOutput, id);
    if (!chosen) return kBadDeviceId;
    std::lock_guard open(openMutex_);
    AlsaSequencer* sequencer = Sequencer();
    if (sequencer == nullptr) return kNoDriver;
    try {
      auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kClientName);
      out->setErrorCallback(&IgnoreRtMidiError);
      out->openVirtualPort(kOutputPortName);
      auto opened = std::make_unique<RtMidiOutPort>(std::move(out), callback, instance);
      const std::optional<AlsaAddress> own =
          sequencer->FindOwn(kOutputPortName, false, TakenAddresses());
      if (!own || !sequencer->Connect(*own, *chosen)) return kNoDriver;
      opened->address = *own;
      *port = Add(std::move(opened));
      return kNoError;
    } catch (...) {
      return kError;
    }
  }

  void CloseForExit() override {
    std::unique_lock lock(sequencerMutex_, std::try_to_lock);
    if (lock.owns_lock() && sequencer_) sequencer_->Close();
  }

 private:
  // The addresses of our own open ports.
  std::set<AlsaAddress> TakenAddresses() {
    std::set<AlsaAddress> taken;
    ForEachOpen([&](const auto& port) { taken.insert(port.address); });
    return taken;
  }

  // The sequencer view, opened at first use and again while it cannot be.
  AlsaSequencer* Sequencer() {
    std::lock_guard lock(sequencerMutex_);
    int error = 0;
    if (!sequencer_) sequencer_ = AlsaSequencer::Open(kListClientName, error);
    return sequencer_.get();
  }

  std::vector<ListedPort<AlsaAddress>> List(Direction direction) override {
    AlsaSequencer* sequencer = Sequencer();
    if (sequencer == nullptr) return {};
    return sequencer->List(direction == Direction::kInput);
  }

  // Serializes opening, so that the port RtMidi has just made is the only new one of ours.
  std::mutex openMutex_;

  // Guards the sequencer view's creation.
  std::mutex sequencerMutex_;
  std::unique_ptr<AlsaSequencer> sequencer_;
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateRtMidiDriver() {
  return std::make_shared<RtMidiDriver>();
}

AlsaOpening OpenRtMidiDriver() {
  int error = 0;
  std::unique_ptr<AlsaSequencer> sequencer = AlsaSequencer::Open(kListClientName, error);
  if (sequencer) return {std::make_shared<RtMidiDriver>(std::move(sequencer)), true, {}};
  // Without the sequencer's module or device node there is nothing to open; any other failure
  // (no permission, a container without the device) is the user's to know about.
  const bool present = error != -ENOENT && error != -ENODEV;
  return {nullptr, present, std::generic_category().message(-error)};
}

}  // namespace orsa::platform::midi
