// Any bytes given to orsa-devsim --replay as a recording: refused with a SessionError, or played on
// the virtual bus against a host that opens the replayed ports whenever they are there and sends
// the recording's own host messages in turn, to an end (complete or diverged) within a bounded
// number of steps: no crash, no undefined behaviour, no replay that never ends.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "devsim/Replay.h"
#include "devsim/VirtualBusPorts.h"
#include "platform/VirtualClock.h"
#include "platform/midi/virtual/VirtualBus.h"
#include "platform/session/SessionReader.h"

namespace {

namespace pm = orsa::platform::midi;
namespace ps = orsa::platform::session;

constexpr char kPortName[] = "Replayed";
constexpr wchar_t kPortNameWide[] = L"Replayed";
constexpr orsa::platform::Millis kStep = 10;
// Every gap shrinks to nothing; what is left to wait on are the slack, the grace for a closed port
// and the polls, each some steps per event at most.
constexpr double kSpeed = 1e9;
constexpr orsa::platform::Millis kSlack = 100;
constexpr size_t kStepsPerEvent = 400;
constexpr uint32_t kBufferLength = 1024;

void IgnoreInput(pm::MidiInHandle, uint32_t, void*, uintptr_t, uintptr_t) {}
void IgnoreOutput(pm::MidiOutHandle, uint32_t, void*, uintptr_t, uintptr_t) {}

std::optional<uint32_t> Find(pm::IMidiDriver& driver, bool input) {
  const uint32_t count = input ? driver.InputCount() : driver.OutputCount();
  for (uint32_t i = 0; i < count; ++i) {
    std::wstring name;
    (input ? driver.InputName(i, name) : driver.OutputName(i, name));
    if (name == kPortNameWide) return i;
  }
  return std::nullopt;
}

// The host: holds the replayed ports while they are listed, and sends its messages one a step.
class Host {
 public:
  explicit Host(pm::IMidiDriver& driver) : driver_(driver), buffer_(kBufferLength) {}
  ~Host() { Close(); }

  void Step(const std::vector<std::vector<uint8_t>>& toSend) {
    const std::optional<uint32_t> input = Find(driver_, true);
    const std::optional<uint32_t> output = Find(driver_, false);
    if (!input || !output) {
      Close();
      return;
    }
    if (!open_) Open(*input, *output);
    if (!open_ || sent_ >= toSend.size()) return;
    driver_.ResetOutput(out_);
    driver_.UnprepareOutputHeader(out_, &outHeader_);
    outgoing_ = toSend[sent_++];
    outHeader_ = {outgoing_.data(), static_cast<uint32_t>(outgoing_.size()), 0, 0};
    driver_.PrepareOutputHeader(out_, &outHeader_);
    driver_.SendLong(out_, &outHeader_);
  }

 private:
  void Open(uint32_t input, uint32_t output) {
    inHeader_ = {buffer_.data(), kBufferLength, 0, 0};
    if (driver_.OpenInput(&in_, input, &IgnoreInput, nullptr) != pm::kNoError) return;
    if (driver_.OpenOutput(&out_, output, &IgnoreOutput, nullptr) != pm::kNoError) {
      driver_.CloseInput(in_);
      return;
    }
    driver_.PrepareInputHeader(in_, &inHeader_);
    driver_.AddInputBuffer(in_, &inHeader_);
    driver_.StartInput(in_);
    open_ = true;
  }
  void Close() {
    if (!open_) return;
    open_ = false;
    driver_.ResetInput(in_);
    driver_.UnprepareInputHeader(in_, &inHeader_);
    driver_.CloseInput(in_);
    driver_.ResetOutput(out_);
    driver_.UnprepareOutputHeader(out_, &outHeader_);
    driver_.CloseOutput(out_);
  }

  pm::IMidiDriver& driver_;
  bool open_ = false;
  pm::MidiInHandle in_ = nullptr;
  pm::MidiOutHandle out_ = nullptr;
  std::vector<uint8_t> buffer_;
  pm::MidiHeader inHeader_{};
  std::vector<uint8_t> outgoing_;
  pm::MidiHeader outHeader_{};
  size_t sent_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ps::Session session;
  try {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    session = ps::ReadSession(in);
    orsa::devsim::CheckReplayable(session);
  } catch (const ps::SessionError&) {
    return 0;
  }
  std::vector<std::vector<uint8_t>> toSend;
  for (const ps::SessionEvent& event : session.events) {
    // A summarized block is sent as the summary cannot be: the host sends nothing there.
    if (event.kind == ps::EventKind::kToDevice && !event.block) toSend.push_back(event.bytes);
  }
  const size_t limit = (session.events.size() + 2) * kStepsPerEvent;

  orsa::platform::VirtualClock clock;
  pm::VirtualBus bus{clock};
  const std::shared_ptr<pm::IMidiDriver> driver = bus.CreateDriver();
  auto ports = std::make_shared<orsa::devsim::VirtualBusPorts>(bus);
  {
    Host host(*driver);
    auto player = orsa::devsim::ReplayPlayer::Create(
        clock, ports, std::move(session),
        {.portName = kPortName, .speed = kSpeed, .slack = kSlack, .linger = kStep});
    player->Start();
    size_t steps = 0;
    for (; steps < limit && !player->Outcome(); ++steps) {
      clock.Advance(kStep);
      host.Step(toSend);
    }
    if (!player->Outcome()) std::abort();
  }
  clock.RunUntilIdle(kSlack);
  return 0;
}
