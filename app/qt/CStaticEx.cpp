#include "app/qt/CStaticEx.h"

#include <QBitmap>
#include <QPainter>

namespace orsa::qt {

namespace {
constexpr char kIndicatorResource[] = ":/bitmaps/153.bmp";
}

// No background of its own: the window's shows where nothing is painted.
CStaticEx::CStaticEx(QWidget* parent) : QWidget(parent) {}

void CStaticEx::SetBitmap(const QImage& bitmap) {
  bitmap_ = bitmap;
  keyed_ = QPixmap();
  if (!bitmap_.isNull()) {
    keyed_ = QPixmap::fromImage(bitmap_);
    keyed_.setMask(
        QBitmap::fromImage(bitmap_.createMaskFromColor(transparentColor_.rgb(), Qt::MaskOutColor)));
  }
  update();
}

void CStaticEx::paintEvent(QPaintEvent*) {
  if (keyed_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(QPoint(0, 0), keyed_);
}

QImage IndicatorBitmap() {
  return QImage(QString::fromLatin1(kIndicatorResource), "BMP");
}

}  // namespace orsa::qt
