#include "app/qt/FirstPaintProbe.h"

#include <QEvent>
#include <QTimer>

namespace orsa::qt {

FirstPaintProbe::FirstPaintProbe(QWidget& widget, std::function<void()> onFirstPaint)
    : widget_(widget), onFirstPaint_(std::move(onFirstPaint)) {
  widget_.installEventFilter(this);
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &widget_ && event->type() == QEvent::Paint && onFirstPaint_) {
    widget_.removeEventFilter(this);
    // After the paint itself, so that the frame is complete.
    QTimer::singleShot(0, this, std::exchange(onFirstPaint_, nullptr));
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orsa::qt
