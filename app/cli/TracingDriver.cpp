#include "app/cli/TracingDriver.h"

#include <cstdio>
#include <string>

#include "platform/Clock.h"

namespace orsa::cli {

namespace pm = platform::midi;

namespace {

constexpr uint8_t kSysExStart = 0xF0;

std::mutex traceMutex;

}  // namespace

void TraceSysEx(bool sent, const uint8_t* bytes, uint32_t length) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = std::to_string(platform::Clock().Now()) + " ms  " + (sent ? "->" : "<-");
  line.reserve(line.size() + 3 * length + 1);
  for (uint32_t i = 0; i < length; ++i) {
    line += ' ';
    line += kHex[bytes[i] >> 4];
    line += kHex[bytes[i] & 0x0F];
  }
  line += '\n';
  std::lock_guard lock(traceMutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

TracingDriver::TracingDriver(std::shared_ptr<pm::IMidiDriver> inner) : inner_(std::move(inner)) {}

TracingDriver::~TracingDriver() = default;

pm::MidiResult TracingDriver::OpenInput(pm::MidiInHandle* port, uint32_t id,
                                        pm::MidiInProc callback, void* instance) {
  auto tap = std::make_unique<InputTap>(InputTap{callback, instance});
  const pm::MidiResult result = inner_->OpenInput(port, id, &TapCallback, tap.get());
  if (result == pm::kNoError) {
    std::lock_guard lock(mutex_);
    taps_[*port] = std::move(tap);
  }
  return result;
}

pm::MidiResult TracingDriver::CloseInput(pm::MidiInHandle port) {
  const pm::MidiResult result = inner_->CloseInput(port);
  if (result == pm::kNoError) {
    std::lock_guard lock(mutex_);
    taps_.erase(port);
  }
  return result;
}

pm::MidiResult TracingDriver::SendLong(pm::MidiOutHandle port, pm::MidiHeader* header) {
  if (header != nullptr && header->data != nullptr && header->bufferLength > 0 &&
      header->data[0] == kSysExStart)
    TraceSysEx(true, header->data, header->bufferLength);
  return inner_->SendLong(port, header);
}

void TracingDriver::TapCallback(pm::MidiInHandle port, uint32_t message, void* instance,
                                uintptr_t param1, uintptr_t param2) {
  const auto* tap = static_cast<const InputTap*>(instance);
  if (message == pm::kMimLongData) {
    const auto* header = reinterpret_cast<const pm::MidiHeader*>(param1);
    if (header != nullptr && header->bytesRecorded > 0)
      TraceSysEx(false, header->data, header->bytesRecorded);
  }
  tap->callback(port, message, tap->instance, param1, param2);
}

}  // namespace orsa::cli
