#pragma once
// Calls back once, when a widget has been drawn for the first time.

#include <QObject>
#include <QWidget>
#include <functional>

namespace orsa::qt {

class FirstPaintProbe : public QObject {
 public:
  FirstPaintProbe(QWidget& widget, std::function<void()> onFirstPaint);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& widget_;
  std::function<void()> onFirstPaint_;
};

}  // namespace orsa::qt
