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
#include <memory>

#include "app/UpdaterView.h"
#include "app/WorkerThread.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/WindowRelay.h"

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
  // Stops and waits for a worker that is still running, and destroys the engine that a worker
  // left running at the close still used.
  ~ORSAFirmwareUpdater_Dialog();
  ORSAFirmwareUpdater_Dialog(const ORSAFirmwareUpdater_Dialog&) = delete;
  ORSAFirmwareUpdater_Dialog& operator=(const ORSAFirmwareUpdater_Dialog&) = delete;

  void OnInitDialog();
  // One message: the window's own (UM_NOTIFY to UM_UP_TO_DATE_RESULT), kWmCommand or kWmTimer. A
  // message outside the states it belongs to is dropped, and nothing happens once the dialog has
  // ended. A box's message loop may deliver messages, and end the dialog, while a handler waits for
  // it.
  void OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam);
  void OnUpdateCommand();
  void OnCancelCommand();
  void OnTimer(uintptr_t id);

  // Safe to read from any thread.
  State CurrentState() const { return state_.load(); }
  bool Ended() const { return ended_; }
  // The window closed while a worker was inside a call into the MIDI system: the worker and the
  // engine it uses are left to it. A front end then ends the process without destroying the
  // dialog or anything the worker reaches.
  bool WorkerLeftRunning() const { return workerLeftRunning_; }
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
  void OnUpToDateResult(bool upToDate, int32_t code);
  void OnReady();
  void OnUpdate();
  void OnNotify(uint32_t kind, int32_t value);
  void OnPhase(int32_t phase);
  void OnSetCurrentComponent(int32_t kind);
  void OnUpdateResult(bool ok);
  void OnCompleted();
  void OnUnsupported();
  void OnClose();
  // During an update run whose device has stayed away after a restart far longer than any
  // restart takes: asks whether to stop waiting, and if so stops the run and closes after it.
  void OfferToStopWaiting();
  bool DeviceAwayTooLong();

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
  // What the workers post through; cut off when the window closes.
  std::shared_ptr<platform::WindowRelay> relay_;
  // The connect worker, then the up-to-date check of its connection.
  WorkerThread connectThread_;
  WorkerThread updateThread_;
  bool ended_ = false;
  bool workerLeftRunning_ = false;
  // The user gave up on a device that did not come back: the run's end closes the window.
  bool stopWaiting_ = false;
  bool askingToStopWaiting_ = false;
  // The Close item, greyed during a run, is enabled while the device has stayed away too long.
  bool closeOffered_ = false;
};

}  // namespace orsa
