#pragma once
// The updater window drawn with Qt Widgets: the dialog layout converted to pixels with the dialog
// font, its controls by id, timer 1, the caption's Close button, the modal boxes. Everything the
// user does and every posted message goes to one handler, the window's logic.

#include <QBasicTimer>
#include <QDialog>
#include <QFont>
#include <functional>
#include <map>

#include "app/UpdaterView.h"
#include "app/qt/DialogUnits.h"
#include "app/qt/PostedMessageEvent.h"
#include "platform/Window.h"

class QProgressBar;

namespace orsa::qt {

class CStaticEx;

class UpdaterWindow : public QDialog, public IUpdaterView {
 public:
  // Receives commands, timer ticks and posted messages, on the window's thread.
  using MessageHandler = std::function<void(const platform::PostedMessage&)>;

  explicit UpdaterWindow(QWidget* parent = nullptr);
  ~UpdaterWindow() override;

  void SetMessageHandler(MessageHandler handler) { handler_ = std::move(handler); }
  // The handle through which the workers post to this window.
  platform::WindowHandle Handle() { return &handle_; }

  // The control with this id, or nullptr.
  QWidget* Control(int32_t id) const;
  const DialogBaseUnits& BaseUnits() const { return baseUnits_; }
  bool CloseEnabled() const;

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

 protected:
  bool event(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  // Escape and the caption's Close button arrive here; both are the Cancel command.
  void reject() override;

 private:
  void CreateControls();
  void Deliver(const platform::PostedMessage& message);

  QtWindowHandle handle_{*this};
  MessageHandler handler_;
  QFont dialogFont_;
  QFont normalFont_;
  QFont boldFont_;
  DialogBaseUnits baseUnits_;
  std::map<int32_t, QWidget*> controls_;
  QProgressBar* progress_ = nullptr;
  std::map<uint32_t, QBasicTimer> timers_;
};

}  // namespace orsa::qt
