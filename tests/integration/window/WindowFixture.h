#pragma once
// The updater window on a recording view, its messages drained on the test's thread (the
// window's thread), its workers on their own threads, and a simulated device on the in-process
// bus; all time is the virtual clock's.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/DialogControls.h"
#include "app/ORSAFirmwareUpdaterDialog.h"
#include "devsim/SimulatedDevice.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/MessageQueue.h"
#include "platform/VirtualClock.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"
#include "tests/common/window/RecordingView.h"

namespace orsa::testing {

using State = ORSAFirmwareUpdater_Dialog::State;

class WindowFixture : public ::testing::Test {
 protected:
  // Real time a test may take to reach what it waits for; virtual time runs much faster.
  static constexpr std::chrono::seconds kRealTimeLimit{30};
  static constexpr int kTakeSliceMillis = 50;

  void SetUp() override { platform::midi::SetDriver(bus.CreateDriver()); }

  void TearDown() override {
    if (dialog && !dialog->Ended()) {
      RunUntil([&] { return dialog->CurrentState() != State::kUpdating; });
      dialog->OnCancelCommand();
      RunUntil([&] { return dialog->Ended(); });
    }
    dialog.reset();
    device.reset();
    DestroyUpdateEngine();
    platform::midi::SetDriver(nullptr);
  }

  devsim::DeviceModel& PowerOn(devsim::DeviceConfig config = {}) {
    device = std::make_unique<devsim::SimulatedDevice>(bus, std::move(config));
    device->PowerOn();
    return device->Model();
  }

  void Start() {
    GetUpdateEngine();
    dialog = std::make_unique<ORSAFirmwareUpdater_Dialog>(view, queue);
    dialog->OnInitDialog();
  }

  void Dispatch(const platform::PostedMessage& m) {
    dispatched.push_back(m);
    dialog->OnMessage(m.message, m.wparam, m.lparam);
  }

  // Handles posted messages until `done` holds; false when the real-time limit passes first.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kRealTimeLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "still waiting in state " << dialog->CurrentState() << " at "
                      << clock.Now() << " ms of virtual time, " << view.boxes.size()
                      << " boxes shown";
        return false;
      }
      if (std::optional<platform::PostedMessage> m = queue.TakeFor(kTakeSliceMillis)) Dispatch(*m);
    }
    return true;
  }
  bool RunUntilState(State state) {
    return RunUntil([&] { return dialog->CurrentState() == state; });
  }
  // Handles messages until one matching `wanted` is taken, which is handed back unhandled.
  std::optional<platform::PostedMessage> TakeUntil(
      const std::function<bool(const platform::PostedMessage&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kRealTimeLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      std::optional<platform::PostedMessage> m = queue.TakeFor(kTakeSliceMillis);
      if (!m) continue;
      if (wanted(*m)) return m;
      Dispatch(*m);
    }
    return std::nullopt;
  }

  // How often a message (and, for UM_NOTIFY, a kind) was handled.
  int Handled(uint32_t message, std::optional<uintptr_t> kind = {}) const {
    int count = 0;
    for (const platform::PostedMessage& m : dispatched)
      if (m.message == message && (!kind || m.wparam == *kind)) ++count;
    return count;
  }
  // Value of the last handled notification of this kind.
  std::optional<int32_t> LastNotified(uint32_t kind) const {
    std::optional<int32_t> value;
    for (const platform::PostedMessage& m : dispatched)
      if (m.message == UM_NOTIFY && m.wparam == kind) value = static_cast<int32_t>(m.lparam);
    return value;
  }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  platform::midi::VirtualBus bus{clock};
  std::unique_ptr<devsim::SimulatedDevice> device;
  platform::MessageQueue queue;
  RecordingView view;
  std::unique_ptr<ORSAFirmwareUpdater_Dialog> dialog;
  std::vector<platform::PostedMessage> dispatched;
};

}  // namespace orsa::testing
