#include "devsim/tool/RtMidiPorts.h"

#include "platform/midi/rtmidi/ReleaseRtMidi.h"

namespace orsa::devsim {
namespace {

constexpr unsigned kInputQueue = 1024;

}  // namespace

RtMidiPorts::RtMidiPorts(RtMidi::Api api, std::string clientName)
    : api_(api), clientName_(std::move(clientName)) {}

RtMidiPorts::~RtMidiPorts() {
  Withdraw();
}

void RtMidiPorts::Publish(const PortNames& names, Receiver receiver) {
  Withdraw();  // a port left open goes the one safe way
  std::lock_guard lock(mutex_);
  try {
    receiver_ = std::move(receiver);
    output_ = std::make_unique<RtMidiOut>(api_, clientName_);
    output_->setErrorCallback(&RtMidiPorts::OnError, this);
    output_->openVirtualPort(names.hostInput);
    if (!names.hostOutput.empty()) {
      input_ = std::make_unique<RtMidiIn>(api_, clientName_, kInputQueue);
      input_->setErrorCallback(&RtMidiPorts::OnError, this);
      input_->ignoreTypes(false, true, true);  // System Exclusive in, timing and sensing out
      input_->setCallback(&RtMidiPorts::OnInput, this);
      input_->openVirtualPort(names.hostOutput);
    }
  } catch (const RtMidiError& error) {
    lastError_ = error.getMessage();
  }
}

void RtMidiPorts::Withdraw() {
  std::unique_ptr<RtMidiIn> input;
  std::unique_ptr<RtMidiOut> output;
  {
    std::lock_guard lock(mutex_);
    input = std::move(input_);
    output = std::move(output_);
  }
  // Closed outside the lock: closing waits for a running input callback, which takes no lock.
  platform::midi::ReleaseRtMidi(std::move(input));
  platform::midi::ReleaseRtMidi(std::move(output));
}

void RtMidiPorts::Send(const std::vector<uint8_t>& message) {
  std::lock_guard lock(mutex_);
  if (!output_) return;
  try {
    output_->sendMessage(message.data(), message.size());
  } catch (const RtMidiError& error) {
    lastError_ = error.getMessage();
  }
}

std::string RtMidiPorts::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void RtMidiPorts::OnInput(double, std::vector<unsigned char>* message, void* self) {
  // receiver_ is set before the input port opens and stays until it closes.
  static_cast<RtMidiPorts*>(self)->receiver_(
      std::vector<uint8_t>(message->begin(), message->end()));
}

void RtMidiPorts::OnError(RtMidiError::Type type, const std::string& text, void* self) {
  if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
  // Called from inside an RtMidi call made under the lock.
  static_cast<RtMidiPorts*>(self)->lastError_ = text;
}

}  // namespace orsa::devsim
