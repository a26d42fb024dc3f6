#include "app/qt/StaticText.h"

#include <QPainter>

namespace orsa::qt {

namespace {

Qt::Alignment AlignmentOf(TextAlign align) {
  switch (align) {
    case TextAlign::kCentre:
      return Qt::AlignHCenter | Qt::AlignTop;
    case TextAlign::kRight:
      return Qt::AlignRight | Qt::AlignTop;
    case TextAlign::kLeft:
      break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace

StaticText::StaticText(const ControlTemplate& control, QWidget* parent)
    : QLabel(QString::fromWCharArray(control.text), parent), wordEllipsis_(control.wordEllipsis) {
  setAlignment(AlignmentOf(control.align));
  setTextFormat(Qt::PlainText);
  // Like the platform's static controls it paints its whole rectangle, with the window's
  // background.
  setAutoFillBackground(true);
}

void StaticText::paintEvent(QPaintEvent* event) {
  if (!wordEllipsis_) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(area, static_cast<int>(alignment()), shown);
}

}  // namespace orsa::qt
