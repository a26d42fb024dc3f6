#include "app/qt/UpdaterWindow.h"

#include <QFrame>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QWindow>

#include "app/qt/CStaticEx.h"
#include "app/qt/DialogTemplate.h"
#include "app/qt/StaticText.h"
#include "platform/Resources.h"
#include "resources/StringTable.h"

namespace orsa::qt {

namespace {

// A caption, the system menu with Close, a fixed frame; no minimize, maximize or help button.
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

QString ToQString(const std::wstring& text) {
  return QString::fromStdWString(text);
}

}  // namespace

UpdaterWindow::UpdaterWindow(QWidget* parent) : QDialog(parent, kDialogFlags) {
  dialogFont_ = DialogFont();
  setFont(dialogFont_);
  baseUnits_ = BaseUnitsOf(dialogFont_);
  normalFont_ = dialogFont_;
  normalFont_.setWeight(QFont::Normal);
  boldFont_ = dialogFont_;
  boldFont_.setWeight(QFont::Bold);
  setWindowTitle(QString::fromWCharArray(kDialogCaption));
  const QRect client = baseUnits_.ToPixels(kDialogSize);
  setFixedSize(client.size());
  CreateControls();
}

UpdaterWindow::~UpdaterWindow() = default;

void UpdaterWindow::CreateControls() {
  // Created in template order: where controls overlap, the later one lies on top.
  for (const ControlTemplate& control : kControls) {
    const QRect rect = baseUnits_.ToPixels(control.rect);
    const QString text = QString::fromWCharArray(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::kPushButton: {
        auto* button = new QPushButton(text, this);
        const int32_t id = control.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
          Deliver({kWmCommand, static_cast<uintptr_t>(id), 0});
        });
        if (id == kIdUpdate) button->setDefault(true);
        widget = button;
        break;
      }
      case ControlKind::kStatic:
        widget = new StaticText(control, this);
        break;
      case ControlKind::kProgressBar: {
        progress_ = new QProgressBar(this);
        progress_->setRange(kProgressMinimum, kProgressMaximum);
        progress_->setValue(kProgressMinimum);
        progress_->setTextVisible(false);
        widget = progress_;
        break;
      }
      case ControlKind::kGroupBox: {
        // An etched frame that leaves its inside alone. Its top line lies half a character
        // below the control's top, where a caption would be centred.
        auto* frame = new QFrame(this);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        widget = frame;
        break;
      }
      case ControlKind::kBitmap: {
        auto* indicator = new CStaticEx(this);
        indicator->SetBitmap(IndicatorBitmap());
        widget = indicator;
        break;
      }
    }
    if (control.kind == ControlKind::kGroupBox) {
      widget->setGeometry(rect.adjusted(0, baseUnits_.charHeight / 2 - 1, 0, 0));
    } else if (control.kind == ControlKind::kBitmap) {
      // A bitmap control takes its image's own size.
      widget->setGeometry(QRect(rect.topLeft(), static_cast<CStaticEx*>(widget)->Bitmap().size()));
    } else {
      widget->setGeometry(rect);
    }
    widget->setObjectName(QString::number(control.id));
    controls_[control.id] = widget;
  }
}

QWidget* UpdaterWindow::Control(int32_t id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

bool UpdaterWindow::CloseEnabled() const {
  return windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

void UpdaterWindow::SetCaption(const std::wstring& text) {
  setWindowTitle(ToQString(text));
}

void UpdaterWindow::SetText(int32_t id, const std::wstring& text) {
  QWidget* control = Control(id);
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(ToQString(text));
  } else if (auto* button = qobject_cast<QPushButton*>(control)) {
    button->setText(ToQString(text));
  }
}

void UpdaterWindow::Show(int32_t id, bool shown) {
  if (QWidget* control = Control(id)) control->setVisible(shown);
}

void UpdaterWindow::Enable(int32_t id, bool enabled) {
  if (QWidget* control = Control(id)) control->setEnabled(enabled);
}

void UpdaterWindow::SetBold(int32_t id, bool bold) {
  if (QWidget* control = Control(id)) control->setFont(bold ? boldFont_ : normalFont_);
}

void UpdaterWindow::SetProgress(int32_t position) {
  progress_->setValue(position);
}

void UpdaterWindow::EnableClose(bool enabled) {
  // Changing the flags through setWindowFlags would hide and re-create the window, which ends a
  // modal dialog's loop; the platform window takes the new hint in place.
  const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowCloseButtonHint, enabled);
  overrideWindowFlags(flags);
  if (QWindow* window = windowHandle()) window->setFlags(flags);
}

void UpdaterWindow::SetTimer(uint32_t id, int32_t periodMillis) {
  timers_[id].start(periodMillis, this);
}

void UpdaterWindow::KillTimer(uint32_t id) {
  const auto found = timers_.find(id);
  if (found != timers_.end()) found->second.stop();
}

void UpdaterWindow::ShowBox(const DialogBox& box) {
  const QMessageBox::Icon icon =
      box.icon == BoxIcon::kError ? QMessageBox::Critical : QMessageBox::Information;
  QMessageBox message(icon, ToQString(platform::LoadString(resources::kApplicationTitle)),
                      ToQString(box.text), QMessageBox::Ok, this);
  message.exec();
}

bool UpdaterWindow::AskBox(const DialogBox& box) {
  QMessageBox message(QMessageBox::Question,
                      ToQString(platform::LoadString(resources::kApplicationTitle)),
                      ToQString(box.text), QMessageBox::Yes | QMessageBox::No, this);
  message.setDefaultButton(QMessageBox::No);
  return message.exec() == QMessageBox::Yes;
}

void UpdaterWindow::EndDialog(int32_t result) {
  done(result);
}

bool UpdaterWindow::event(QEvent* event) {
  if (event->type() == PostedMessageEvent::Type()) {
    Deliver(static_cast<PostedMessageEvent*>(event)->Message());
    return true;
  }
  return QDialog::event(event);
}

void UpdaterWindow::timerEvent(QTimerEvent* event) {
  for (const auto& [id, timer] : timers_) {
    if (timer.timerId() == event->timerId()) {
      Deliver({kWmTimer, id, 0});
      return;
    }
  }
  QDialog::timerEvent(event);
}

void UpdaterWindow::reject() {
  Deliver({kWmCommand, static_cast<uintptr_t>(kIdCancel), 0});
}

void UpdaterWindow::Deliver(const platform::PostedMessage& message) {
  if (handler_) handler_(message);
}

}  // namespace orsa::qt
