#pragma once
// The host's side of a device connection through any MIDI driver: finds the port pair by name,
// opens it, sends whole messages and collects what arrives.

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/midi/MidiDriver.h"

namespace orsa::testing {

using namespace platform::midi;

inline std::vector<std::wstring> PortNamesOf(IMidiDriver& driver, bool inputs) {
  std::vector<std::wstring> names(inputs ? driver.InputCount() : driver.OutputCount());
  for (uint32_t i = 0; i < names.size(); ++i) {
    inputs ? driver.InputName(i, names[i]) : driver.OutputName(i, names[i]);
  }
  return names;
}

inline std::optional<uint32_t> FindPort(IMidiDriver& driver, bool input, const std::wstring& name) {
  const auto names = PortNamesOf(driver, input);
  for (uint32_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

class HostConnection {
 public:
  HostConnection(IMidiDriver& driver, uint32_t input, uint32_t output) : driver_(driver) {
    buffer_.resize(kBufferLength);
    header_ = {buffer_.data(), kBufferLength, 0, 0};
    EXPECT_EQ(driver_.OpenInput(&in_, input, &OnInput, this), kNoError);
    EXPECT_EQ(driver_.PrepareInputHeader(in_, &header_), kNoError);
    EXPECT_EQ(driver_.AddInputBuffer(in_, &header_), kNoError);
    EXPECT_EQ(driver_.StartInput(in_), kNoError);
    EXPECT_EQ(driver_.OpenOutput(&out_, output, &OnOutput, nullptr), kNoError);
  }
  ~HostConnection() {
    driver_.ResetInput(in_);
    driver_.UnprepareInputHeader(in_, &header_);
    driver_.CloseInput(in_);
    driver_.ResetOutput(out_);
    driver_.UnprepareOutputHeader(out_, &outHeader_);
    driver_.CloseOutput(out_);
  }
  HostConnection(const HostConnection&) = delete;
  HostConnection& operator=(const HostConnection&) = delete;

  // One message at a time: the previous one has gone out by the time its answer is awaited.
  MidiResult Send(std::vector<uint8_t> message) {
    driver_.ResetOutput(out_);
    driver_.UnprepareOutputHeader(out_, &outHeader_);
    outgoing_ = std::move(message);
    outHeader_ = {outgoing_.data(), static_cast<uint32_t>(outgoing_.size()), 0, 0};
    driver_.PrepareOutputHeader(out_, &outHeader_);
    return driver_.SendLong(out_, &outHeader_);
  }
  std::vector<std::vector<uint8_t>> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  platform::ManualResetEvent arrived;

 private:
  static constexpr uint32_t kBufferLength = 1024;

  static void OnOutput(MidiOutHandle, uint32_t, void*, uintptr_t, uintptr_t) {}
  static void OnInput(MidiInHandle, uint32_t message, void* self, uintptr_t p1, uintptr_t) {
    auto* host = static_cast<HostConnection*>(self);
    if (message != kMimLongData) return;
    auto* header = reinterpret_cast<MidiHeader*>(p1);
    if (header->bytesRecorded == 0) return;  // returned by a reset
    {
      std::lock_guard lock(host->mutex_);
      host->received_.emplace_back(header->data, header->data + header->bytesRecorded);
    }
    host->driver_.AddInputBuffer(host->in_, header);
    host->arrived.Set();
  }

  IMidiDriver& driver_;
  MidiInHandle in_ = nullptr;
  MidiOutHandle out_ = nullptr;
  std::vector<uint8_t> buffer_, outgoing_;
  MidiHeader header_{}, outHeader_{};
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> received_;
};

}  // namespace orsa::testing
