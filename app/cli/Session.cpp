#include "app/cli/Session.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/DeviceLocks.h"
#include "app/DeviceNotBackText.h"
#include "app/DialogControls.h"
#include "app/cli/Interrupts.h"
#include "app/cli/TerminalText.h"
#include "engine/ErrorCodes.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "midi/ErrorCodes.h"
#include "midi/MidiPortManager.h"
#include "platform/TextConversion.h"

namespace orsa::cli {
namespace {

using State = ORSAFirmwareUpdater_Dialog::State;

// The engine makes the search's last look at the device when the wait runs out; the window's
// thread gives that look this long to find the ports before it ends the run itself, as it must
// when the search is stuck inside the MIDI system.
constexpr std::chrono::milliseconds kLastSearchGrace{2000};

std::string DeviceInUseLine() {
  const std::optional<DevicePortPair> unit = DeviceRefusedAsInUse();
  if (!unit) return "orsa-updater-cli: the device is being updated by another updater.";
  const std::string device = "orsa-updater-cli: the device \"" + TerminalText(unit->name) + "\" (" +
                             TerminalText(unit->inputFullName) + ", " +
                             TerminalText(unit->outputFullName) + ")";
  if (const std::string why = DeviceLockFailure(); !why.empty())
    return device + " cannot be claimed for this updater alone, so it is not used: " + why + ".";
  return device + " is being updated by another updater.";
}

std::optional<std::string> ReadLine() {
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

}  // namespace

Session::Session(const SessionOptions& options, IReport& report, ProgramExit& exit)
    : options_(options), report_(report), exit_(exit) {
  view_.onBox = [this](const DialogBox& box) { OnBox(box); };
  if (options_.wait)
    GetUpdateEngine().connectSearchLimit = static_cast<platform::Millis>(options_.wait->count());
}

std::optional<platform::PostedMessage> Session::NextMessage() {
  std::optional<std::chrono::steady_clock::time_point> until = report_.Flush();
  if (searchDeadline_ && (!until || *searchDeadline_ < *until)) until = searchDeadline_;
  if (!until) return queue_.Take();
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
  return queue_.TakeFor(static_cast<int>(std::max<int64_t>(left.count(), 0)));
}

int Session::Run() {
  dialog_.OnInitDialog();
  State shown = State::kNoState;
  while (!dialog_.Ended()) {
    if (std::optional<platform::PostedMessage> m = NextMessage()) {
      if (m->message == UM_NOTIFY)
        report_.Notify(static_cast<uint32_t>(m->wparam), static_cast<int32_t>(m->lparam));
      if (m->message == UM_CONNECT_RESULT && m->wparam == 0 && !status_ &&
          GetUpdateEngine().searchRanOut.load())
        GiveUpSearching();
      // Ending: no new search for the device after an error, the window closes instead.
      if (status_ && m->message == UM_CONNECT) m->message = UM_CLOSE;
      // Each search for the device has the whole wait to find its ports.
      if (m->message == UM_CONNECT && options_.wait)
        searchDeadline_ = std::chrono::steady_clock::now() + *options_.wait + kLastSearchGrace;
      // Closing waits for the worker, which may be stuck inside a stalled MIDI system.
      if (m->message == UM_CLOSE) exit_.StartGrace(ExitStatus());
      // The update worker may be writing the installed-firmware list meanwhile.
      const bool installedVersion = m->message == UM_NOTIFY && m->wparam == kNotifyInstalledVersion;
      if (installedVersion) view_.SetInstalledVersionAtHand(static_cast<int32_t>(m->lparam));
      dialog_.OnMessage(m->message, m->wparam, m->lparam);
      view_.SetInstalledVersionAtHand(std::nullopt);
      view_.AfterMessage();
    }
    if (const State state = dialog_.CurrentState(); state != shown) {
      shown = state;
      OnStateChanged(state);
    }
    CheckSearchDeadline();
  }
  // The window has closed at once; a worker that the MIDI system still holds ends with the
  // process, before anything it uses is destroyed.
  if (dialog_.WorkerLeftRunning())
    exit_.Immediate(ExitStatus(), "The MIDI system did not answer; the updater ends without it.");
  return ExitStatus();
}

void Session::CheckSearchDeadline() {
  if (!searchDeadline_ || std::chrono::steady_clock::now() < *searchDeadline_) return;
  searchDeadline_.reset();
  if (status_ || dialog_.CurrentState() != State::kConnecting) return;
  // Found: the handshake and the version reads that follow end by themselves, in an answer or
  // in an error with its code.
  if (MidiPortManager().InputRunning()) return;
  GiveUpSearching();
}

void Session::GiveUpSearching() {
  searchDeadline_.reset();
  report_.Note("No device was found in time.");
  EndWith(kStatusNoDevice);
}

void Session::OnStateChanged(State state) {
  report_.State(state);
  Interrupts::SetUpdating(state == State::kUpdating);
  switch (state) {
    case State::kConnecting:
      upToDate_ = false;
      break;
    case State::kReady:
      searchDeadline_.reset();
      if (options_.check) {
        EndWith(upToDate_ ? kStatusDone : kStatusUpdateAvailable);
      } else if (options_.yes || AskToUpdate()) {
        if (options_.wait)
          GetUpdateEngine().rebootSearchLimit =
              static_cast<platform::Millis>(options_.wait->count());
        dialog_.OnMessage(kWmCommand, kIdUpdate, 0);
      } else {
        report_.Note(options_.interactive
                         ? "Not updated."
                         : "Not updated: the input is not a terminal, so the updater could not "
                           "ask. --yes updates without asking.");
        EndWith(kStatusDone);
      }
      break;
    case State::kCompleted:
      EndWith(kStatusDone);
      break;
    case State::kAborted:
      searchDeadline_.reset();
      EndWith(kStatusUnsupported);
      break;
    default:
      break;
  }
}

void Session::OnBox(const DialogBox& box) {
  // Another updater works on the unit: one line for a person, and the program ends.
  if (box.code == error::kDeviceInUse) {
    report_.EndProgress();
    std::fprintf(stderr, "%s\n", DeviceInUseLine().c_str());
    std::fflush(stderr);
    if (!status_) status_ = kStatusDeviceInUse;
    return;
  }
  // Only this front end bounds the search for a restarting device; its end is no device error.
  if (box.code == error::kRestartedDeviceMissing) {
    report_.EndProgress();
    report_.Note(platform::Utf8FromWide(kDeviceNotBackText));
    if (!status_) status_ = kStatusDeviceNotBack;
    return;
  }
  report_.Box(box);
  if (box.icon == BoxIcon::kError) {
    errorShown_ = true;
    if ((options_.yes || options_.check) && !status_) status_ = kStatusError;
  }
  if (box.textNumber == kTextUpToDate) upToDate_ = true;
  if (options_.interactive && !options_.yes) WaitForAcknowledgement();
}

void Session::WaitForAcknowledgement() {
  report_.KeepProgress();
  std::fprintf(stderr, "Press Enter to continue.");
  std::fflush(stderr);
  ReadLine();
}

void Session::EndWith(int status) {
  if (!status_) status_ = status;
  dialog_.OnMessage(kWmCommand, kIdCancel, 0);
}

int Session::ExitStatus() const {
  return status_.value_or(errorShown_ ? kStatusError : kStatusDone);
}

bool Session::AskToUpdate() {
  if (!options_.interactive) return false;
  std::fprintf(stderr, "Update? [y/N] ");
  std::fflush(stderr);
  const std::optional<std::string> answer = ReadLine();
  return answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
}

}  // namespace orsa::cli
