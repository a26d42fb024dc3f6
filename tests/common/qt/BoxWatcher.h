#pragma once
// Answers every message box the moment it is shown, as a user pressing OK, and keeps what it
// showed.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <functional>
#include <vector>

namespace orsa::testing {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QStringList buttons;
  const QWidget* owner;
};

class BoxWatcher : public QObject {
 public:
  BoxWatcher() { qApp->installEventFilter(this); }
  ~BoxWatcher() override { qApp->removeEventFilter(this); }

  const std::vector<SeenBox>& Boxes() const { return boxes_; }
  // Called while a box is shown, before it is answered.
  void OnShown(std::function<void(const SeenBox&)> onShown) { onShown_ = std::move(onShown); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box != nullptr && event->type() == QEvent::Show) {
      SeenBox seen{box->windowTitle(), box->text(), box->icon(), {}, box->parentWidget()};
      for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
      boxes_.push_back(seen);
      if (onShown_) onShown_(seen);
      QMetaObject::invokeMethod(box, &QMessageBox::accept, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::vector<SeenBox> boxes_;
  std::function<void(const SeenBox&)> onShown_;
};

}  // namespace orsa::testing
