#include "app/ORSAFirmwareUpdaterDialog.h"

#include "app/DeviceNotBackText.h"
#include "app/DialogControls.h"
#include "app/StatusTexts.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/GenericException.h"
#include "platform/Resources.h"
#include "protocol/ComponentKind.h"
#include "resources/StringTable.h"

namespace orsa {
namespace {

// The installed Main firmware the updater writes over: 0.50 to 2.99, or unknown.
constexpr int32_t kLowestSupportedMain = 50;
constexpr int32_t kHighestSupportedMain = 299;
constexpr int32_t kUnknownMain = 0x3FFF;
constexpr int32_t kNoMain = -1;

// A closing window gives its worker this long, in real time, to notice the cancel flag; the
// waits of a connection are woken when it is set. A worker still running after that is inside a
// call into the MIDI system.
constexpr int kWorkerEndGraceMillis = 50;

// Longer than any restart of the device takes: one that is still away after this is not coming
// back by itself (unplugged, or failed), and the user may stop waiting for it.
constexpr platform::Millis kLongestRestartMillis = 120000;

}  // namespace

bool SupportedMain(int32_t version) {
  return version == kUnknownMain ||
         (version >= kLowestSupportedMain && version <= kHighestSupportedMain);
}

ORSAFirmwareUpdater_Dialog::ORSAFirmwareUpdater_Dialog(IUpdaterView& view,
                                                       platform::IWindow& window)
    : view_(view), window_(window), relay_(std::make_shared<platform::WindowRelay>(window)) {}

ORSAFirmwareUpdater_Dialog::~ORSAFirmwareUpdater_Dialog() {
  // Destroyed without having closed: stop a device search and release a worker waiting for a box,
  // as closing would.
  if (connectThread_.Joinable() || updateThread_.Joinable()) {
    CUpdateEngine& engine = GetUpdateEngine();
    engine.Cancel();
    engine.notificationEvent.Set();
  }
  relay_->CutOff();
  connectThread_.Join();
  updateThread_.Join();
  if (workerLeftRunning_) DestroyUpdateEngine();
}

void ORSAFirmwareUpdater_Dialog::OnInitDialog() {
  view_.SetCaption(platform::LoadString(resources::kApplicationTitle));
  view_.SetText(kIdVersionCaption, platform::LoadString(kTextVersionCaption));
  view_.SetText(kIdUpdate, platform::LoadString(kTextUpdateButton));
  view_.Enable(kIdUpdate, false);
  view_.Show(kIdCancel, false);
  for (int32_t id : kVersionLineIds) view_.Show(id, false);
  for (int32_t id : kIndicatorIds) view_.Show(id, false);
  ShowTimeLabels(false);
  view_.SetBold(kIdStatus, true);
  Post(UM_START);
}

bool ORSAFirmwareUpdater_Dialog::Expects(uint32_t message) const {
  const State state = state_.load();
  switch (message) {
    case UM_START:
      return state == kNoState;
    // Posted by the start, by a failed connection and by a failed update run.
    case UM_CONNECT:
      return state == kStart || state == kConnecting || state == kUpdating;
    case UM_CONNECT_RESULT:
    case UM_UP_TO_DATE_RESULT:
    case UM_READY:
    case UM_UNSUPPORTED:
      return state == kConnecting;
    // Two presses of Update handled before the first UM_UPDATE start one run.
    case UM_UPDATE:
      return state == kReady;
    case UM_UPDATE_RESULT:
    case UM_COMPLETED:
      return state == kUpdating;
    // A close requested just before an update started is refused like one during the run: the
    // window's thread never waits for a running update. Once the run's end has been handled, a
    // front end may close instead of searching again.
    case UM_CLOSE:
      return state == kStart || state == kConnecting || state == kReady || state == kCompleted ||
             state == kAborted || (state == kUpdating && !updateThread_.Joinable());
    // A worker's report, and a worker may wait for its box, whatever the state; commands and
    // ticks check the state themselves.
    default:
      return true;
  }
}

void ORSAFirmwareUpdater_Dialog::OnMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (ended_ || !Expects(message)) return;
  switch (message) {
    case UM_NOTIFY:
      OnNotify(static_cast<uint32_t>(wparam), static_cast<int32_t>(lparam));
      break;
    case UM_CONNECT_RESULT:
      OnConnectResult(wparam != 0);
      break;
    case UM_UP_TO_DATE_RESULT:
      OnUpToDateResult(wparam != 0, static_cast<int32_t>(lparam));
      break;
    case UM_UPDATE_RESULT:
      OnUpdateResult(wparam != 0);
      break;
    case UM_START:
      OnStart();
      break;
    case UM_CONNECT:
      OnConnect();
      break;
    case UM_READY:
      OnReady();
      break;
    case UM_UPDATE:
      OnUpdate();
      break;
    case UM_COMPLETED:
      OnCompleted();
      break;
    case UM_CLOSE:
      OnClose();
      break;
    case UM_UNSUPPORTED:
      OnUnsupported();
      break;
    case kWmCommand:
      if (wparam == kIdUpdate) OnUpdateCommand();
      if (wparam == kIdCancel) OnCancelCommand();
      break;
    case kWmTimer:
      OnTimer(wparam);
      break;
    default:
      break;
  }
}

void ORSAFirmwareUpdater_Dialog::OnStart() {
  state_ = kStart;
  view_.SetText(kIdStatus, platform::LoadString(kTextConnectTo));
  view_.EnableClose(true);
  Post(UM_CONNECT);
}

void ORSAFirmwareUpdater_Dialog::OnConnect() {
  state_ = kConnecting;
  view_.EnableClose(true);
  view_.SetProgress(0);
  view_.Enable(kIdProgress, false);
  ShowTimeLabels(false);
  for (int32_t id : kIndicatorIds) view_.Show(id, false);
  for (int32_t id : kVersionLineIds) {
    view_.Show(id, false);
    view_.SetBold(id, false);
  }
  view_.SetText(kIdStatus, platform::LoadString(kTextConnecting));
  // The previous search has ended by now; clearing the flag first could keep a stopped one going.
  connectThread_.Join();
  GetUpdateEngine().cancelFlag = false;
  connectThread_.Start([relay = relay_] { ConnectWorker(relay.get()); });
}

// The worker has posted its last message and ends at once.
void ORSAFirmwareUpdater_Dialog::OnConnectResult(bool ok) {
  connectThread_.Join();
  if (!ok) {
    Post(UM_CONNECT);
    return;
  }
  CUpdateEngine& engine = GetUpdateEngine();
  try {
    engine.BuildNewFirmwareList();
  } catch (const CGenericException& e) {
    ShowErrorBox(e.Code());
    if (!ended_) Post(UM_CLOSE);
    return;
  }
  if (!SupportedMain(ShowInstalledVersions())) {
    Post(UM_UNSUPPORTED);
    return;
  }
  // The check asks every component for its mode, and each may take 10 s to go unanswered: it
  // runs on a worker, as the connection did, right after the version reads.
  connectThread_.Start([relay = relay_] { UpToDateWorker(relay.get()); });
}

void ORSAFirmwareUpdater_Dialog::OnUpToDateResult(bool upToDate, int32_t code) {
  connectThread_.Join();
  // A mode query that went unanswered is shown like a failed connection's error, and the device
  // is looked for again.
  if (code != 0) {
    ShowErrorBox(code);
    if (!ended_) Post(UM_CONNECT);
    return;
  }
  if (upToDate) ShowInformationBox(kTextUpToDate);
  // A box's own message loop may have closed the window meanwhile.
  if (!ended_) Post(UM_READY);
}

int32_t ORSAFirmwareUpdater_Dialog::ShowInstalledVersions() {
  int32_t main = kNoMain;
  for (const ComponentVersion& entry : GetUpdateEngine().installedFirmwareList) {
    if (entry.kind < 0 || entry.kind >= static_cast<int32_t>(std::size(kVersionLineIds))) continue;
    const int32_t line = kVersionLineIds[entry.kind];
    view_.SetText(line, VersionLine(entry.kind, entry.version));
    view_.Show(line, true);
    if (entry.kind == kComponentMain) main = entry.version;
  }
  return main;
}

void ORSAFirmwareUpdater_Dialog::OnReady() {
  state_ = kReady;
  view_.EnableClose(true);
  view_.SetText(kIdStatus, platform::LoadString(kTextReady));
  view_.Enable(kIdUpdate, true);
}

void ORSAFirmwareUpdater_Dialog::OnUpdateCommand() {
  if (state_ == kReady) Post(UM_UPDATE);
}

void ORSAFirmwareUpdater_Dialog::OnUpdate() {
  state_ = kUpdating;
  updateStart_ = platform::Clock().Now();
  overallPercent_ = 0;
  remainingTime_ = kNoRemainingTime;
  view_.EnableClose(false);
  closeOffered_ = false;
  view_.Enable(kIdUpdate, false);
  view_.Enable(kIdProgress, true);
  for (int32_t id : kTimeLabelIds) view_.SetText(id, L"");
  ShowTimeLabels(true);
  view_.KillTimer(kTimerId);
  view_.SetTimer(kTimerId, kTimerPeriodMillis);
  // The connection's workers ended before Ready; joined, so that the run never overlaps them.
  connectThread_.Join();
  updateThread_.Join();
  updateThread_.Start([relay = relay_] { UpdateWorker(relay.get()); });
}

void ORSAFirmwareUpdater_Dialog::OnUpdateResult(bool ok) {
  updateThread_.Join();
  if (stopWaiting_) {
    Post(UM_CLOSE);
    return;
  }
  Post(ok ? UM_COMPLETED : UM_CONNECT);
}

void ORSAFirmwareUpdater_Dialog::OnCompleted() {
  state_ = kCompleted;
  view_.KillTimer(kTimerId);
  RefreshElapsed();
  RefreshPercent();
  RefreshRemaining();
  view_.SetText(kIdStatus, platform::LoadString(kTextCompletedStatus));
  view_.SetProgress(0);
  view_.Enable(kIdProgress, false);
  HideComponentMarks();
  view_.Enable(kIdUpdate, false);
  ShowInformationBox(kTextCompletedBox);
  if (ended_) return;
  ShowTimeLabels(false);
  view_.EnableClose(true);
}

void ORSAFirmwareUpdater_Dialog::OnUnsupported() {
  state_ = kAborted;
  view_.SetText(kIdStatus, platform::LoadString(kTextAborted));
  ShowInformationBox(kTextTrialProduct);
}

void ORSAFirmwareUpdater_Dialog::OnCancelCommand() {
  switch (state_.load()) {
    case kStart:
    case kConnecting:
    case kReady:
    case kCompleted:
    case kAborted:
      Post(UM_CLOSE);
      break;
    case kUpdating:
      OfferToStopWaiting();
      break;
    default:
      break;
  }
}

bool ORSAFirmwareUpdater_Dialog::DeviceAwayTooLong() {
  CUpdateEngine& engine = GetUpdateEngine();
  return engine.deviceAway.load() &&
         platform::Clock().Now() - engine.deviceAwaySince.load() >= kLongestRestartMillis;
}

void ORSAFirmwareUpdater_Dialog::OfferToStopWaiting() {
  // A second close while the box is open asks nothing more.
  if (stopWaiting_ || askingToStopWaiting_ || !DeviceAwayTooLong()) return;
  const std::wstring question = std::wstring(kDeviceNotBackText) + L"\n\n" + kStopWaitingQuestion;
  askingToStopWaiting_ = true;
  const bool stop = view_.AskBox(DialogBox{question, BoxIcon::kQuestion, 0, std::nullopt});
  askingToStopWaiting_ = false;
  // The device may have come back, or the run ended, while the box was open.
  if (!stop || ended_ || state_ != kUpdating || !DeviceAwayTooLong()) return;
  stopWaiting_ = true;
  // The search for the device stops at its next step; the run then ends with an error that the
  // user has already been told about.
  GetUpdateEngine().Cancel();
}

void ORSAFirmwareUpdater_Dialog::OnClose() {
  state_ = kClosing;
  view_.KillTimer(kTimerId);
  CUpdateEngine& engine = GetUpdateEngine();
  engine.Cancel();
  // A worker may be waiting for a box that this window will now never show; the event releases
  // it, and the cancel flag keeps it from posting its end.
  engine.notificationEvent.Set();
  relay_->CutOff();
  // The window is never held by a worker: one that does not end at once is inside the MIDI
  // system, and keeps the engine it uses.
  const bool connectEnded = connectThread_.JoinWithin(kWorkerEndGraceMillis);
  const bool updateEnded = updateThread_.JoinWithin(kWorkerEndGraceMillis);
  if (connectEnded && updateEnded) {
    DestroyUpdateEngine();
  } else {
    workerLeftRunning_ = true;
  }
  ended_ = true;
  view_.EndDialog(kIdCancel);
}

void ORSAFirmwareUpdater_Dialog::ShowErrorBox(int32_t code) {
  const BoxText box = ErrorBox(code, GetUpdateEngine().protocol.refusalRecord);
  view_.ShowBox(DialogBox{box.text, box.icon, ErrorTextNumber(code), code});
}

void ORSAFirmwareUpdater_Dialog::ShowInformationBox(uint32_t textNumber) {
  view_.ShowBox(
      DialogBox{platform::LoadString(textNumber), BoxIcon::kInformation, textNumber, std::nullopt});
}

void ORSAFirmwareUpdater_Dialog::ShowTimeLabels(bool shown) {
  for (int32_t id : kTimeLabelIds) view_.Show(id, shown);
}

void ORSAFirmwareUpdater_Dialog::HideComponentMarks() {
  for (int32_t id : kIndicatorIds) view_.Show(id, false);
  for (int32_t id : kVersionLineIds) view_.SetBold(id, false);
}

}  // namespace orsa
