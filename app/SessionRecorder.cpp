#include "app/SessionRecorder.h"

#include <algorithm>

#include "platform/TextConversion.h"

namespace orsa {

namespace pm = platform::midi;
namespace ps = platform::session;

namespace {

constexpr uint8_t kSysExStart = 0xF0;
// How long Finish waits for the writers to write what they still hold: a writer held for good
// (a trace into a pipe nobody reads) must not hold the program's end.
constexpr std::chrono::seconds kFinishGrace{2};

// The names in `from` that `than` lacks, each as often as it is missing (two devices of one model
// share a name). Both sorted.
std::vector<std::string> Missing(const std::vector<std::string>& from,
                                 const std::vector<std::string>& than) {
  std::vector<std::string> missing;
  std::set_difference(from.begin(), from.end(), than.begin(), than.end(),
                      std::back_inserter(missing));
  return missing;
}

}  // namespace

SessionRecorder::SessionRecorder(std::shared_ptr<pm::IMidiDriver> inner, Writers writers, Now now,
                                 Trouble trouble)
    : inner_(std::move(inner)), now_(std::move(now)), start_(now_()) {
  for (auto& writer : writers)
    writers_.push_back(std::make_unique<ps::QueuedWriter>(std::move(writer), trouble));
}

SessionRecorder::~SessionRecorder() {
  Finish();
}

void SessionRecorder::Finish() {
  int64_t micros = 0;
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finished_ = true;
    micros = MicrosLocked();
  }
  // Waited for without the lock: a recording thread never waits on the writers.
  const auto deadline = std::chrono::steady_clock::now() + kFinishGrace;
  std::vector<WriterOutcome> outcomes;
  for (const auto& writer : writers_) {
    const bool complete = writer->End(micros, deadline);
    // A writer still held may hold its file's lock too: what it last met is not asked.
    outcomes.push_back({writer->Name(), writer->Dropped(),
                        complete ? writer->Failure() : std::string(), complete});
  }
  std::lock_guard lock(mutex_);
  outcomes_ = std::move(outcomes);
}

std::vector<SessionRecorder::WriterOutcome> SessionRecorder::Outcomes() const {
  std::lock_guard lock(mutex_);
  return outcomes_;
}

int64_t SessionRecorder::MicrosLocked() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(now_() - start_).count();
}

void SessionRecorder::RecordMessage(bool toDevice, const std::string& port, const uint8_t* bytes,
                                    uint32_t length) {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  const int64_t micros = MicrosLocked();
  for (const auto& writer : writers_) writer->Message(micros, toDevice, port, {bytes, length});
}

void SessionRecorder::RecordLost() {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  const int64_t micros = MicrosLocked();
  for (const auto& writer : writers_) writer->Lost(micros, 1);
}

void SessionRecorder::RecordPort(ps::EventKind kind, const std::string& port) {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  const int64_t micros = MicrosLocked();
  for (const auto& writer : writers_) writer->Port(micros, kind, port);
}

uint32_t SessionRecorder::InputCount() {
  const uint32_t count = inner_->InputCount();
  std::lock_guard lock(mutex_);
  listing_.emplace(count);
  if (count == 0) CompleteListingLocked();
  return count;
}

pm::MidiResult SessionRecorder::InputName(uint32_t id, std::wstring& name) {
  const pm::MidiResult result = inner_->InputName(id, name);
  if (result != pm::kNoError) return result;
  std::lock_guard lock(mutex_);
  if (!listing_ || id >= listing_->size()) return result;
  (*listing_)[id] = platform::Utf8FromWide(name);
  if (std::all_of(listing_->begin(), listing_->end(), [](const auto& n) { return n.has_value(); }))
    CompleteListingLocked();
  return result;
}

void SessionRecorder::CompleteListingLocked() {
  std::vector<std::string> names;
  for (const auto& name : *listing_) names.push_back(*name);
  listing_.reset();
  std::sort(names.begin(), names.end());
  if (finished_) return;
  const int64_t micros = MicrosLocked();
  for (const std::string& gone : Missing(listed_, names))
    for (const auto& writer : writers_) writer->Port(micros, ps::EventKind::kPortVanished, gone);
  for (const std::string& added : Missing(names, listed_))
    for (const auto& writer : writers_) writer->Port(micros, ps::EventKind::kPortAppeared, added);
  listed_ = std::move(names);
}

pm::MidiResult SessionRecorder::OpenInput(pm::MidiInHandle* port, uint32_t id,
                                          pm::MidiInProc callback, void* instance) {
  std::wstring name;
  inner_->InputName(id, name);
  auto tap =
      std::make_unique<InputTap>(InputTap{this, platform::Utf8FromWide(name), callback, instance});
  const pm::MidiResult result = inner_->OpenInput(port, id, &TapCallback, tap.get());
  if (result != pm::kNoError) return result;
  RecordPort(ps::EventKind::kPortOpened, tap->name);
  std::lock_guard lock(mutex_);
  inputs_[*port] = std::move(tap);
  return result;
}

pm::MidiResult SessionRecorder::CloseInput(pm::MidiInHandle port) {
  const pm::MidiResult result = inner_->CloseInput(port);
  if (result != pm::kNoError) return result;
  std::unique_ptr<InputTap> tap;
  {
    std::lock_guard lock(mutex_);
    const auto found = inputs_.find(port);
    if (found == inputs_.end()) return result;
    tap = std::move(found->second);
    inputs_.erase(found);
  }
  RecordPort(ps::EventKind::kPortClosed, tap->name);
  return result;
}

pm::MidiResult SessionRecorder::OpenOutput(pm::MidiOutHandle* port, uint32_t id,
                                           pm::MidiOutProc callback, void* instance) {
  std::wstring name;
  inner_->OutputName(id, name);
  const pm::MidiResult result = inner_->OpenOutput(port, id, callback, instance);
  if (result != pm::kNoError) return result;
  const std::string utf8 = platform::Utf8FromWide(name);
  RecordPort(ps::EventKind::kPortOpened, utf8);
  std::lock_guard lock(mutex_);
  outputs_[*port] = utf8;
  return result;
}

pm::MidiResult SessionRecorder::CloseOutput(pm::MidiOutHandle port) {
  const pm::MidiResult result = inner_->CloseOutput(port);
  if (result != pm::kNoError) return result;
  std::string name;
  {
    std::lock_guard lock(mutex_);
    const auto found = outputs_.find(port);
    if (found == outputs_.end()) return result;
    name = std::move(found->second);
    outputs_.erase(found);
  }
  RecordPort(ps::EventKind::kPortClosed, name);
  return result;
}

pm::MidiResult SessionRecorder::SendLong(pm::MidiOutHandle port, pm::MidiHeader* header) {
  // Recorded before it goes: the device's answer may arrive before the call returns.
  if (header != nullptr && header->data != nullptr && header->bufferLength > 0 &&
      header->data[0] == kSysExStart) {
    std::string name;
    {
      std::lock_guard lock(mutex_);
      const auto found = outputs_.find(port);
      if (found != outputs_.end()) name = found->second;
    }
    RecordMessage(true, name, header->data, header->bufferLength);
  }
  return inner_->SendLong(port, header);
}

void SessionRecorder::TapCallback(pm::MidiInHandle port, uint32_t message, void* instance,
                                  uintptr_t param1, uintptr_t param2) {
  const auto* tap = static_cast<const InputTap*>(instance);
  if (message == pm::kMimLongData) {
    const auto* header = reinterpret_cast<const pm::MidiHeader*>(param1);
    if (header != nullptr && header->data != nullptr && header->bytesRecorded > 0)
      tap->recorder->RecordMessage(false, tap->name, header->data, header->bytesRecorded);
  }
  // A message the input dropped (broken off, or too long to take) is one the session lost.
  if (message == pm::kMimLongError) tap->recorder->RecordLost();
  tap->callback(port, message, tap->instance, param1, param2);
}

}  // namespace orsa
