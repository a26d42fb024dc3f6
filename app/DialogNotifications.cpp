// The updater window's handling of the workers' notifications and of its one-second timer.

#include "app/DialogControls.h"
#include "app/ORSAFirmwareUpdaterDialog.h"
#include "app/StatusTexts.h"
#include "engine/UpdateEngine.h"
#include "engine/UpdatePhase.h"
#include "engine/WindowMessages.h"
#include "platform/Resources.h"

namespace orsa {
namespace {

// Status text of each phase of an update run, in phase order; phases beyond the table leave the
// status as it is.
constexpr uint32_t kPhaseTexts[] = {kTextRebooting,  kTextErasing,   kTextWriting,
                                    kTextConfirming, kTextRebooting, kTextConfirming};
static_assert(std::size(kPhaseTexts) == kPhaseRestartConfirming + 1);

bool IsComponentKind(int32_t kind) {
  return kind >= 0 && kind < static_cast<int32_t>(std::size(kVersionLineIds));
}

}  // namespace

void ORSAFirmwareUpdater_Dialog::OnNotify(uint32_t kind, int32_t value) {
  switch (kind) {
    // A close handled while the box was open has released the worker and destroyed the engine,
    // which must not be made again.
    case kNotifyError:
      // The run that the user stopped ends with an error that says nothing new.
      if (!stopWaiting_) ShowErrorBox(value);
      if (!ended_) GetUpdateEngine().notificationEvent.Set();
      break;
    case kNotifyInformation: {
      const BoxText box = InformationBox(value);
      view_.ShowBox(DialogBox{box.text, box.icon, InformationTextNumber(value), value});
      if (!ended_) GetUpdateEngine().notificationEvent.Set();
      break;
    }
    case kNotifyPhase:
      OnPhase(value);
      break;
    case kNotifyComponentProgress:
      view_.SetProgress(value);
      break;
    case kNotifyCurrentComponent:
      OnSetCurrentComponent(value);
      break;
    case kNotifyInstalledVersion:
      if (IsComponentKind(currentComponent_))
        view_.SetText(kVersionLineIds[currentComponent_], VersionLine(currentComponent_, value));
      break;
    case kNotifyOverallPercent:
      overallPercent_ = value;
      break;
    case kNotifyRemainingTime:
      remainingTime_ = value;
      break;
    default:
      break;
  }
}

void ORSAFirmwareUpdater_Dialog::OnPhase(int32_t phase) {
  if (phase < 0 || phase >= static_cast<int32_t>(std::size(kPhaseTexts))) return;
  view_.SetText(kIdStatus, platform::LoadString(kPhaseTexts[phase]));
  // The restart that ends a run: no component is being worked on any more.
  if (phase == kPhaseRestarting) {
    view_.SetProgress(0);
    HideComponentMarks();
  }
}

void ORSAFirmwareUpdater_Dialog::OnSetCurrentComponent(int32_t kind) {
  currentComponent_ = kind;
  if (!IsComponentKind(kind)) return;
  for (int32_t k = 0; k < static_cast<int32_t>(std::size(kVersionLineIds)); ++k) {
    view_.SetBold(kVersionLineIds[k], k == kind);
    view_.Show(kIndicatorIds[k], k == kind);
  }
}

void ORSAFirmwareUpdater_Dialog::OnTimer(uintptr_t) {
  if (state_ != kUpdating) return;
  RefreshElapsed();
  RefreshPercent();
  RefreshRemaining();
  if (const bool offer = !stopWaiting_ && DeviceAwayTooLong(); offer != closeOffered_) {
    closeOffered_ = offer;
    view_.EnableClose(offer);
  }
}

void ORSAFirmwareUpdater_Dialog::RefreshElapsed() {
  view_.SetText(kIdElapsed, ElapsedText(platform::Clock().Now() - updateStart_));
}

void ORSAFirmwareUpdater_Dialog::RefreshPercent() {
  view_.SetText(kIdPercent, PercentText(overallPercent_));
}

void ORSAFirmwareUpdater_Dialog::RefreshRemaining() {
  if (std::optional<std::wstring> text = RemainingText(remainingTime_))
    view_.SetText(kIdRemaining, *text);
}

}  // namespace orsa
