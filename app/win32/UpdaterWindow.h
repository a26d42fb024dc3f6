#pragma once
// The updater window on the plain window API: the dialog template of the program's resources run
// modally, its controls by id, timer 1, the system menu's Close item and the message boxes.
// Button presses, the Close request, timer ticks and posted messages all go to one handler, the
// window's logic, on the window's thread.

#include <functional>

#include "app/UpdaterView.h"
#include "app/win32/DialogFonts.h"
#include "app/win32/Win32WindowHandle.h"
#include "app/win32/WindowsApi.h"
#include "platform/Window.h"

namespace orsa::win32 {

class UpdaterWindow final : public IUpdaterView {
 public:
  using MessageHandler = std::function<void(const platform::PostedMessage&)>;
  using Callback = std::function<void()>;

  UpdaterWindow() = default;
  UpdaterWindow(const UpdaterWindow&) = delete;
  UpdaterWindow& operator=(const UpdaterWindow&) = delete;

  void SetMessageHandler(MessageHandler handler) { handler_ = std::move(handler); }
  // Runs once, after the window and its controls have first been drawn.
  void SetFirstDrawnHandler(Callback handler) { firstDrawn_ = std::move(handler); }
  // The handle through which the workers post to this window.
  platform::WindowHandle Handle() { return &handle_; }

  // Creates the window from the dialog template of `instance`, calls `onInitDialog` once its
  // controls exist, and runs it modally until EndDialog. Returns the dialog's result, or -1 when
  // the window could not be created.
  INT_PTR RunModal(HINSTANCE instance, const Callback& onInitDialog);
  // The window while it exists, else null.
  HWND Window() const { return window_; }

  // IUpdaterView
  void SetCaption(const std::wstring& text) override;
  void SetText(int32_t id, const std::wstring& text) override;
  void Show(int32_t id, bool shown) override;
  void Enable(int32_t id, bool enabled) override;
  void SetBold(int32_t id, bool bold) override;
  void SetProgress(int32_t position) override;
  void EnableClose(bool enabled) override;
  void SetTimer(uint32_t id, int32_t periodMillis) override;
  void KillTimer(uint32_t id) override;
  void ShowBox(const DialogBox& box) override;
  bool AskBox(const DialogBox& box) override;
  void EndDialog(int32_t result) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void OnInitDialog(HWND window);
  INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnPaint();
  void Deliver(const platform::PostedMessage& message);
  HWND Control(int32_t id) const;

  HWND window_ = nullptr;
  Win32WindowHandle handle_;
  MessageHandler handler_;
  const Callback* onInitDialog_ = nullptr;
  Callback firstDrawn_;
  bool paintSeen_ = false;
  DialogFonts fonts_;
};

}  // namespace orsa::win32
