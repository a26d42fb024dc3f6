#pragma once
// The process-wide engine connected to a simulated device on the in-process bus, everything
// driven by the virtual clock on the test's thread, with a window that records what it is
// posted and closes every box at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "devsim/SimulatedDevice.h"
#include "engine/FirmwareImageTable.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "midi/MidiPortManager.h"
#include "platform/GenericException.h"
#include "platform/VirtualClock.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"
#include "tests/common/protocol/FailingSendDriver.h"

namespace orsa::testing {

struct RecordedPost {
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
  platform::Millis time = 0;
};

class RecordingWindow final : public platform::IWindow {
 public:
  bool Post(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    posts.push_back({message, wparam, lparam, platform::Clock().Now()});
    // The user closes the error or information box at once.
    if (message == UM_NOTIFY && (wparam == kNotifyError || wparam == kNotifyInformation)) {
      GetUpdateEngine().notificationEvent.Set();
    }
    return true;
  }

  // Values of the notifications of this kind, in posting order.
  std::vector<int32_t> Values(uint32_t kind) const {
    std::vector<int32_t> values;
    for (const RecordedPost& post : posts) {
      if (post.message == UM_NOTIFY && post.wparam == kind) {
        values.push_back(static_cast<int32_t>(post.lparam));
      }
    }
    return values;
  }

  std::vector<RecordedPost> posts;
};

class UpdateFixture : public ::testing::Test {
 protected:
  static constexpr uint8_t kAddressMain = 0x70;
  static constexpr uint8_t kAddressDsp = 0x71;
  static constexpr uint8_t kAddressSub = 0x72;

  void SetUp() override {
    platform::midi::SetDriver(driver);
    engine = &GetUpdateEngine();
  }
  void TearDown() override {
    device.reset();
    DestroyUpdateEngine();
    platform::midi::SetDriver(nullptr);
  }

  devsim::DeviceModel& PowerOn(devsim::DeviceConfig config) {
    device = std::make_unique<devsim::SimulatedDevice>(bus, std::move(config));
    device->PowerOn();
    return device->Model();
  }
  devsim::DeviceModel& Device() { return device->Model(); }

  // What the window does before "Update" can be pressed: the connect worker's run, then the
  // images of the model found.
  void Connect() {
    ASSERT_TRUE(engine->Connect(&window));
    engine->BuildNewFirmwareList();
  }
  bool Run() {
    window.posts.clear();
    Device().GetTranscript().Clear();
    return engine->RunUpdate(&window);
  }
  std::vector<int32_t> Errors() const { return window.Values(kNotifyError); }

  // Addresses of the command messages sent to the device with this command (and value).
  std::vector<uint8_t> CommandsSent(uint8_t command, std::optional<uint8_t> value = {}) {
    std::vector<uint8_t> addresses;
    for (const devsim::TranscriptEntry& entry : Device().GetTranscript().Entries()) {
      const std::vector<uint8_t>& b = entry.bytes;
      if (entry.kind != devsim::EventKind::kToDevice || b.size() != 11) continue;
      if ((b[3] & 0xF0) != 0x10 || b[7] != command) continue;
      if (value && b[9] != *value) continue;
      addresses.push_back(b[6]);
    }
    return addresses;
  }
  // Lengths of the bulk-dump messages sent to the device, in order.
  std::vector<size_t> BulkDumpLengths() {
    std::vector<size_t> lengths;
    for (const devsim::TranscriptEntry& entry : Device().GetTranscript().Entries()) {
      if (entry.kind == devsim::EventKind::kToDevice && entry.bytes.size() > 3 &&
          (entry.bytes[3] & 0xF0) == 0x00) {
        lengths.push_back(entry.bytes.size());
      }
    }
    return lengths;
  }
  const ComponentVersion& Installed(int32_t kind) const {
    for (const ComponentVersion& record : engine->installedFirmwareList) {
      if (record.kind == kind) return record;
    }
    ADD_FAILURE() << "no installed record of kind " << kind;
    return engine->installedFirmwareList.front();
  }
  const FirmwareImage& Image(int32_t kind) { return *FirmwareImageTable().FindImage(kind); }
  int Erases(devsim::Component c) { return Device().Counters(c).erases; }
  int BulkDumps(devsim::Component c) { return Device().Counters(c).bulkDumps; }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  platform::midi::VirtualBus bus{clock};
  std::shared_ptr<FailingSendDriver> driver =
      std::make_shared<FailingSendDriver>(bus.CreateDriver());
  RecordingWindow window;
  CUpdateEngine* engine = nullptr;
  std::unique_ptr<devsim::SimulatedDevice> device;
};

}  // namespace orsa::testing
