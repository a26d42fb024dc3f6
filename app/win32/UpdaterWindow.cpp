#include "app/win32/UpdaterWindow.h"

#include <commctrl.h>

#include <utility>

#include "app/DialogControls.h"
#include "app/win32/CStaticEx.h"
#include "engine/WindowMessages.h"
#include "platform/Resources.h"
#include "resources/DialogTemplate.h"
#include "resources/StringTable.h"
#include "resources/windows/ProgramIcon.h"

namespace orsa::win32 {
namespace {

// Posted to itself at the first paint; by the time it arrives the paint has been dispatched.
constexpr UINT kFirstPaintDone = WM_APP + 1;

bool IsPostedToLogic(UINT message) {
  return message >= kFirstUpdaterMessage && message <= kLastUpdaterMessage;
}

// The program's icon in the caption and on the taskbar, each at the size the system asks for.
void ShowProgramIcon(HWND window) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const std::pair<WPARAM, int> kinds[] = {{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}};
  for (const auto& [kind, metric] : kinds) {
    const int size = ::GetSystemMetrics(metric);
    const HANDLE icon = ::LoadImageW(instance, MAKEINTRESOURCEW(ORSA_PROGRAM_ICON), IMAGE_ICON,
                                     size, size, LR_DEFAULTCOLOR | LR_SHARED);
    if (icon != nullptr) ::SendMessageW(window, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon));
  }
}

}  // namespace

INT_PTR UpdaterWindow::RunModal(HINSTANCE instance, const Callback& onInitDialog) {
  onInitDialog_ = &onInitDialog;
  const INT_PTR result = ::DialogBoxParamW(instance, MAKEINTRESOURCEW(resources::kDialogTemplateId),
                                           nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
  onInitDialog_ = nullptr;
  handle_.Detach();
  return result;
}

INT_PTR CALLBACK UpdaterWindow::DialogProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<UpdaterWindow*>(lparam);
    ::SetWindowLongPtrW(window, DWLP_USER, lparam);
    self->OnInitDialog(window);
    // FALSE keeps the focus given there; TRUE would hand it to the first tab stop.
    return FALSE;
  }
  // Messages that come before WM_INITDIALOG (WM_SETFONT) find no window object yet.
  auto* self = reinterpret_cast<UpdaterWindow*>(::GetWindowLongPtrW(window, DWLP_USER));
  return self == nullptr ? FALSE : self->OnMessage(message, wparam, lparam);
}

void UpdaterWindow::OnInitDialog(HWND window) {
  window_ = window;
  handle_.Attach(window);
  fonts_.Create(window, Control(kIdMainLine));
  ShowProgramIcon(window);
  for (int32_t id : kIndicatorIds) CStaticEx::Subclass(Control(id));
  ::SendMessageW(Control(kIdProgress), PBM_SETRANGE, 0,
                 MAKELPARAM(resources::kProgressMinimum, resources::kProgressMaximum));
  if (onInitDialog_ != nullptr && *onInitDialog_) (*onInitDialog_)();
  // Only now that the logic has disabled the Update button: the dialog hands its focus to its
  // first enabled tab stop, and the button would take it only to lose it to nobody when disabled.
  // With the focus on the dialog, Escape is Cancel and Enter the Update command from the start.
  ::SetFocus(window);
}

INT_PTR UpdaterWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      // Enter and the Update button arrive as IDOK; Escape as IDCANCEL.
      const int32_t id = LOWORD(wparam);
      if (id != kIdUpdate && id != kIdCancel) return FALSE;
      Deliver({kWmCommand, static_cast<uintptr_t>(id), 0});
      return TRUE;
    }
    case WM_CLOSE:
      // The caption's Close button and the system menu's Close item: the Cancel command, which
      // works although its button is hidden.
      Deliver({kWmCommand, static_cast<uintptr_t>(kIdCancel), 0});
      return TRUE;
    case WM_TIMER:
      Deliver({kWmTimer, static_cast<uintptr_t>(wparam), 0});
      return FALSE;
    case WM_PAINT:
      OnPaint();
      return FALSE;
    case kFirstPaintDone:
      // Draws whatever of the window and its controls is still waiting to be painted.
      ::RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      if (firstDrawn_) firstDrawn_();
      return TRUE;
    case WM_NCDESTROY:
      // The last message of the window: posts from now on fail instead of finding its handle.
      handle_.Detach();
      window_ = nullptr;
      return FALSE;
    default:
      if (!IsPostedToLogic(message)) return FALSE;
      Deliver({message, static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam)});
      return TRUE;
  }
}

void UpdaterWindow::OnPaint() {
  if (paintSeen_ || !firstDrawn_) return;
  paintSeen_ = true;
  ::PostMessageW(window_, kFirstPaintDone, 0, 0);
}

void UpdaterWindow::Deliver(const platform::PostedMessage& message) {
  if (handler_) handler_(message);
}

HWND UpdaterWindow::Control(int32_t id) const {
  return window_ == nullptr ? nullptr : ::GetDlgItem(window_, id);
}

void UpdaterWindow::SetCaption(const std::wstring& text) {
  ::SetWindowTextW(window_, text.c_str());
}

void UpdaterWindow::SetText(int32_t id, const std::wstring& text) {
  ::SetDlgItemTextW(window_, id, text.c_str());
}

void UpdaterWindow::Show(int32_t id, bool shown) {
  if (HWND control = Control(id)) ::ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
}

void UpdaterWindow::Enable(int32_t id, bool enabled) {
  HWND control = Control(id);
  if (control == nullptr) return;
  ::EnableWindow(control, enabled ? TRUE : FALSE);
  // A control disabled with the focus leaves nothing focused, and then neither Escape nor Enter
  // reaches the dialog: it takes the focus back. A window that is not active gets it on
  // activation.
  if (!enabled && ::GetFocus() == nullptr && ::GetActiveWindow() == window_) ::SetFocus(window_);
}

void UpdaterWindow::SetBold(int32_t id, bool bold) {
  HFONT font = bold ? fonts_.Bold() : fonts_.Normal();
  HWND control = Control(id);
  if (control != nullptr && font != nullptr)
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void UpdaterWindow::SetProgress(int32_t position) {
  ::SendMessageW(Control(kIdProgress), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void UpdaterWindow::EnableClose(bool enabled) {
  // Greying the item also disables the caption's Close button.
  ::EnableMenuItem(::GetSystemMenu(window_, FALSE), SC_CLOSE,
                   MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void UpdaterWindow::SetTimer(uint32_t id, int32_t periodMillis) {
  ::SetTimer(window_, id, static_cast<UINT>(periodMillis), nullptr);
}

void UpdaterWindow::KillTimer(uint32_t id) {
  ::KillTimer(window_, id);
}

void UpdaterWindow::ShowBox(const DialogBox& box) {
  const UINT icon = box.icon == BoxIcon::kError ? MB_ICONERROR : MB_ICONINFORMATION;
  const std::wstring caption = platform::LoadString(resources::kApplicationTitle);
  ::MessageBoxW(window_, box.text.c_str(), caption.c_str(), MB_OK | icon);
}

bool UpdaterWindow::AskBox(const DialogBox& box) {
  const std::wstring caption = platform::LoadString(resources::kApplicationTitle);
  return ::MessageBoxW(window_, box.text.c_str(), caption.c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void UpdaterWindow::EndDialog(int32_t result) {
  ::EndDialog(window_, result);
}

}  // namespace orsa::win32
