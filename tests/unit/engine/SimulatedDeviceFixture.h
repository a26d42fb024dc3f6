#pragma once
// The engine against a simulated device on the virtual bus, connected and updated as the window
// does it, with a window that records what it is posted and closes every box at once.

#include <memory>
#include <vector>

#include "devsim/SimulatedDevice.h"
#include "engine/WindowMessages.h"
#include "tests/unit/engine/EngineFixture.h"

namespace orsa::testing {

class BoxClosingWindow final : public platform::IWindow {
 public:
  bool Post(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    posts.push_back({message, wparam, lparam});
    if (message == UM_NOTIFY && (wparam == kNotifyError || wparam == kNotifyInformation)) {
      GetUpdateEngine().notificationEvent.Set();
    }
    return true;
  }

  // Values of the notifications of this kind, in posting order.
  std::vector<int32_t> Values(uint32_t kind) const {
    std::vector<int32_t> values;
    for (const platform::PostedMessage& post : posts) {
      if (post.message == UM_NOTIFY && post.wparam == kind) {
        values.push_back(static_cast<int32_t>(post.lparam));
      }
    }
    return values;
  }

  std::vector<platform::PostedMessage> posts;
};

class SimulatedDeviceFixture : public EngineFixture {
 protected:
  void TearDown() override {
    device.reset();
    EngineFixture::TearDown();
  }

  // Takes the place of the device powered on before, under the same port name.
  devsim::DeviceModel& PowerOn(devsim::DeviceConfig config) {
    device.reset();
    device = std::make_unique<devsim::SimulatedDevice>(bus, std::move(config));
    device->PowerOn();
    return device->Model();
  }
  devsim::DeviceModel& Device() { return device->Model(); }

  // The connect worker's run, then the images of the model found, as the window does.
  bool Connect() {
    boxes.posts.clear();
    if (!engine->Connect(&boxes)) return false;
    engine->BuildNewFirmwareList();
    return true;
  }
  bool Run() {
    boxes.posts.clear();
    return engine->RunUpdate(&boxes);
  }
  std::vector<int32_t> Errors() const { return boxes.Values(kNotifyError); }

  BoxClosingWindow boxes;
  std::unique_ptr<devsim::SimulatedDevice> device;
};

}  // namespace orsa::testing
