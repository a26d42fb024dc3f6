#include "tests/common/alsa-sequencer/UsbDevicePorts.h"

#include <memory>

#include "tests/common/alsa-sequencer/FakeSequencer.h"

namespace orsa::testing::fakealsa {
namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;
// Far above the longest message the host sends (a 532-byte bulk dump); a longer one is dropped.
constexpr size_t kMaxMessageBytes = 4096;

// Joins the System Exclusive messages that reach the device's line in more than one event; any
// other event is one message of its own. Runs on the fake's delivery thread only.
class LineReader {
 public:
  explicit LineReader(devsim::IDevicePorts::Receiver receiver) : receiver_(std::move(receiver)) {}

  void operator()(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    if (partial_.empty() && bytes.front() != kSysExStart) {
      receiver_(bytes);
      return;
    }
    if (bytes.front() == kSysExStart) partial_.clear();
    partial_.insert(partial_.end(), bytes.begin(), bytes.end());
    if (partial_.size() > kMaxMessageBytes) {
      partial_.clear();
    } else if (partial_.back() == kSysExEnd) {
      receiver_(std::move(partial_));
      partial_.clear();
    }
  }

 private:
  devsim::IDevicePorts::Receiver receiver_;
  std::vector<uint8_t> partial_;
};

}  // namespace

UsbDevicePorts::~UsbDevicePorts() {
  Withdraw();
}

void UsbDevicePorts::Publish(const devsim::PortNames& names, Receiver receiver) {
  std::lock_guard lock(mutex_);
  WithdrawLocked();
  if (names.hostInput.empty()) return;
  auto reader = std::make_shared<LineReader>(std::move(receiver));
  std::optional<int> number;
  if (replug_ == Replug::kSameNumber && !clients_.empty()) number = clients_.front();
  const int client =
      AddUsbDevice({.name = names.hostInput,
                    .client = number,
                    .handler = [reader](const std::vector<uint8_t>& bytes) { (*reader)(bytes); },
                    .writable = !names.hostOutput.empty()});
  if (client < 0) return;
  client_ = client;
  clients_.push_back(client);
}

void UsbDevicePorts::Withdraw() {
  std::lock_guard lock(mutex_);
  WithdrawLocked();
}

void UsbDevicePorts::Send(const std::vector<uint8_t>& message) {
  std::lock_guard lock(mutex_);
  if (client_) EmitFromDevice({*client_, 0}, message);
}

std::vector<int> UsbDevicePorts::Clients() const {
  std::lock_guard lock(mutex_);
  return clients_;
}

void UsbDevicePorts::WithdrawLocked() {
  if (client_) RemoveClient(*client_);
  client_.reset();
}

}  // namespace orsa::testing::fakealsa
