#pragma once
// What a driver over whole-message ports has whatever its system: the listing that port ids refer
// to, the table of open ports, the header operations (which the ports' whole-message input and
// sender carry out), and closing, which a port's own callback thread may ask for but cannot
// complete. A backend adds how it lists the system's ports and how it opens one.
//
// InPort has Messages() (a WholeMessageInput), OutPort has Sender() (a QueuedSender); both derive
// from their handle's base type.

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/midi/MidiDriver.h"
#include "platform/midi/common/PortListing.h"

namespace orsa::platform::midi {

template <typename InPort, typename OutPort, typename Identity>
class WholeMessageDriver : public IMidiDriver {
 public:
  ~WholeMessageDriver() override = default;

  uint32_t InputCount() override {
    return listing_.Replace(Direction::kInput, List(Direction::kInput));
  }
  uint32_t OutputCount() override {
    return listing_.Replace(Direction::kOutput, List(Direction::kOutput));
  }
  MidiResult InputName(uint32_t id, std::wstring& name) override {
    return listing_.Name(Direction::kInput, id, name);
  }
  MidiResult OutputName(uint32_t id, std::wstring& name) override {
    return listing_.Name(Direction::kOutput, id, name);
  }
  MidiResult InputIdentity(uint32_t id, PortIdentity& identity) override {
    return listing_.Describe(Direction::kInput, id, identity);
  }
  MidiResult OutputIdentity(uint32_t id, PortIdentity& identity) override {
    return listing_.Describe(Direction::kOutput, id, identity);
  }

  MidiResult PrepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    if (Find(port) == nullptr) return kInvalidHandle;
    return Prepare(header);
  }
  MidiResult UnprepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    InPort* open = Find(port);
    return open == nullptr ? kInvalidHandle : open->Messages().Unprepare(header);
  }
  MidiResult AddInputBuffer(MidiInHandle port, MidiHeader* header) override {
    InPort* open = Find(port);
    return open == nullptr ? kInvalidHandle : open->Messages().AddBuffer(header);
  }
  MidiResult StartInput(MidiInHandle port) override {
    InPort* open = Find(port);
    return open == nullptr ? kInvalidHandle : open->Messages().Start();
  }
  MidiResult StopInput(MidiInHandle port) override {
    InPort* open = Find(port);
    return open == nullptr ? kInvalidHandle : open->Messages().Stop();
  }
  MidiResult ResetInput(MidiInHandle port) override {
    InPort* open = Find(port);
    return open == nullptr ? kInvalidHandle : open->Messages().Reset();
  }

  // Queued headers are returned (as by a reset) rather than refused with kStillPlaying, so that a
  // port is never left open behind a caller that ignores the result.
  MidiResult CloseInput(MidiInHandle port) override {
    std::unique_ptr<InPort> closed = Take(inputs_, port);
    if (!closed) return kInvalidHandle;
    closed->Messages().Shutdown();
    if (MustDeferClose(*closed)) {
      std::lock_guard lock(portsMutex_);
      closedInputs_.push_back(std::move(closed));
    }
    return kNoError;
  }

  MidiResult PrepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    if (Find(port) == nullptr) return kInvalidHandle;
    return Prepare(header);
  }
  MidiResult UnprepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    OutPort* open = Find(port);
    return open == nullptr ? kInvalidHandle : open->Sender().Unprepare(header);
  }
  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override {
    OutPort* open = Find(port);
    return open == nullptr ? kInvalidHandle : open->Sender().Send(header);
  }
  MidiResult ResetOutput(MidiOutHandle port) override {
    OutPort* open = Find(port);
    return open == nullptr ? kInvalidHandle : open->Sender().Reset();
  }

  MidiResult CloseOutput(MidiOutHandle port) override {
    std::unique_ptr<OutPort> closed = Take(outputs_, port);
    if (!closed) return kInvalidHandle;
    closed->Sender().Shutdown();
    if (MustDeferClose(*closed)) {
      std::lock_guard lock(portsMutex_);
      closedOutputs_.push_back(std::move(closed));
    }
    return kNoError;
  }

 protected:
  // The system's ports of one direction now (inputs: the ports we can read from), never the
  // driver's own.
  virtual std::vector<ListedPort<Identity>> List(Direction direction) = 0;

  // The identity of the port listed as `id` in the last listing of `direction`.
  std::optional<Identity> Listed(Direction direction, uint32_t id) {
    return listing_.Find(direction, id);
  }

  // Whether the calling thread is one that cannot complete closing the port (its own callback or
  // sender thread); the port is then released by a later call from another thread.
  virtual bool MustDeferClose(InPort& port) { return port.Messages().OnCallbackThread(); }
  virtual bool MustDeferClose(OutPort& port) { return port.Sender().OnSenderThread(); }

  // Makes an opened port known; returns its handle.
  MidiInHandle Add(std::unique_ptr<InPort> port) {
    std::lock_guard lock(portsMutex_);
    inputs_.push_back(std::move(port));
    return inputs_.back().get();
  }
  MidiOutHandle Add(std::unique_ptr<OutPort> port) {
    std::lock_guard lock(portsMutex_);
    outputs_.push_back(std::move(port));
    return outputs_.back().get();
  }

  // Calls `visit` for every open port, under the table's lock.
  template <typename Visit>
  void ForEachOpen(Visit visit) {
    std::lock_guard lock(portsMutex_);
    for (const auto& port : inputs_) visit(*port);
    for (const auto& port : outputs_) visit(*port);
  }

  // Releases the ports whose closing had to wait, where this thread can.
  void ReapClosed() {
    std::vector<std::unique_ptr<InPort>> inputs;
    std::vector<std::unique_ptr<OutPort>> outputs;
    std::lock_guard lock(portsMutex_);
    MoveReapable(closedInputs_, inputs);
    MoveReapable(closedOutputs_, outputs);
  }

  // Every port, open or waiting to be released; for the backend's destructor, which must release
  // them before what they use (a client, a sequencer) goes.
  void ReleaseAll() {
    std::vector<std::unique_ptr<InPort>> inputs;
    std::vector<std::unique_ptr<OutPort>> outputs;
    {
      std::lock_guard lock(portsMutex_);
      inputs.swap(inputs_);
      outputs.swap(outputs_);
      std::move(closedInputs_.begin(), closedInputs_.end(), std::back_inserter(inputs));
      std::move(closedOutputs_.begin(), closedOutputs_.end(), std::back_inserter(outputs));
      closedInputs_.clear();
      closedOutputs_.clear();
    }
  }

 private:
  static MidiResult Prepare(MidiHeader* header) {
    if (header == nullptr || header->data == nullptr || header->bufferLength == 0) {
      return kInvalidParameter;
    }
    header->flags |= kHeaderPrepared;
    return kNoError;
  }

  // A driver is handed back only the handles it made; one it does not hold open is refused.
  InPort* Find(MidiInHandle port) { return Find(inputs_, port); }
  OutPort* Find(MidiOutHandle port) { return Find(outputs_, port); }

  template <typename Port, typename Handle>
  Port* Find(const std::vector<std::unique_ptr<Port>>& ports, const Handle* port) {
    std::lock_guard lock(portsMutex_);
    auto it = std::find_if(ports.begin(), ports.end(),
                           [&](const auto& open) { return open.get() == port; });
    return it == ports.end() ? nullptr : it->get();
  }

  template <typename Port, typename Handle>
  std::unique_ptr<Port> Take(std::vector<std::unique_ptr<Port>>& ports, const Handle* port) {
    std::lock_guard lock(portsMutex_);
    auto it = std::find_if(ports.begin(), ports.end(),
                           [&](const auto& open) { return open.get() == port; });
    if (it == ports.end()) return nullptr;
    std::unique_ptr<Port> taken = std::move(*it);
    ports.erase(it);
    return taken;
  }

  // Moves the ports this thread may release into `into`, which releases them after the lock.
  template <typename Port>
  void MoveReapable(std::vector<std::unique_ptr<Port>>& closed,
                    std::vector<std::unique_ptr<Port>>& into) {
    auto here = std::stable_partition(closed.begin(), closed.end(),
                                      [&](const auto& port) { return MustDeferClose(*port); });
    std::move(here, closed.end(), std::back_inserter(into));
    closed.erase(here, closed.end());
  }

  PortListing<Identity> listing_;

  std::mutex portsMutex_;
  std::vector<std::unique_ptr<InPort>> inputs_;
  std::vector<std::unique_ptr<OutPort>> outputs_;
  std::vector<std::unique_ptr<InPort>> closedInputs_;
  std::vector<std::unique_ptr<OutPort>> closedOutputs_;
};

}  // namespace orsa::platform::midi
