#pragma once
// The updater window's logic, free of any toolkit: a state machine driven by the messages it posts
// to itself and the ones the workers post to it, drawn through an IUpdaterView. A front end
// delivers every message, button press and timer tick to OnMessage on one thread, the window's.
//
//   platform::MessageQueue queue;
//   ORSAFirmwareUpdater_Dialog dialog(view, queue);
//   dialog.OnInitDialog();
//   while (!dialog.Ended()) { auto m = queue.Take(); dialog.OnMessage(m.message, m.wparam,
//   m.lparam); }

#include <atomic>
#include <cstdint>
#include <thread>

#include "app/UpdaterView.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace orsa {

// Whether the window updates a device with this installed Main version (and so first asks whether
// anything is to be done).
bool SupportedMain(int32_t version);

class ORSAFirmwareUpdater_Dialog {
 public:
  enum State : int32_t {
    kNoState = -1,
    kStart = 0,
    kConnecting = 1,
    kReady = 2,
    kUpdating = 3,
    kCompleted = 5,
    kClosing = 6,
    kAborted = 7,
  };

  static constexpr uint32_t kTimerId = 1;
  static constexpr int32_t kTimerPeriodMillis = 1000;

  // `window` is where the window's messages are posted, by itself and by the workers.
  ORSAFirmwareUpdater_Dialog(IUpdaterView& view, platform::IWindow& window);
  // Stops and waits for a worker that is still running.
  ~ORSAFirmwareUpdater_Dialog();
  ORSAFirmwareUpdater_Dialog(const ORSAFirmwareUpdater_Dialog&) = delete;
  ORSAFirmwareUpdater_Dialog& operator=(const ORSAFirmwareUpdater_Dialog&) = delete;

  void OnInitDialog();
  // One message: the window's own (UM_NOTIFY to UM_UNSUPPORTED), kWmCommand or kWmTimer. A message
  // outside the states it belongs to is dropped, and nothing happens once the dialog has ended.
  // A box's message loop may deliver messages, and end the dialog, while a handler waits for it.
  void OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam);
  void OnUpdateCommand();
  void OnCancelCommand();
  void OnTimer(uintptr_t id);

  // Safe to read from any thread.
  State CurrentState() const { return state_.load(); }
  bool Ended() const { return ended_; }
  int32_t CurrentComponent() const { return currentComponent_; }

  // The timer labels (elapsed, percent, remaining) from the update start, the overall percent and
  // the remaining time.
  void RefreshElapsed();
  void RefreshPercent();
  void RefreshRemaining();

 private:
  // Whether `message` means something in the current state.
  bool Expects(uint32_t message) const;
  void OnStart();
  void OnConnect();
  void OnConnectResult(bool ok);
  void OnReady();
  void OnUpdate();
  void OnNotify(uint32_t kind, int32_t value);
  void OnPhase(int32_t phase);
  void OnSetCurrentComponent(int32_t kind);
  void OnUpdateResult(bool ok);
  void OnCompleted();
  void OnUnsupported();
  void OnClose();

  // Shows each installed version on its line; returns the Main version, -1 without one.
  int32_t ShowInstalledVersions();
  void ShowErrorBox(int32_t code);
  void ShowInformationBox(uint32_t textNumber);
  void ShowTimeLabels(bool shown);
  void HideComponentMarks();
  void Post(uint32_t message) { window_.Post(message, 0, 0); }

  IUpdaterView& view_;
  platform::IWindow& window_;
  std::atomic<State> state_{kNoState};
  int32_t currentComponent_ = -1;
  int32_t overallPercent_ = 0;
  int32_t remainingTime_ = -1;
  platform::Millis updateStart_ = 0;
  // Kept after the worker has ended, until the window no longer needs them.
  std::thread connectThread_;
  std::thread updateThread_;
  bool ended_ = false;
};

}  // namespace orsa
