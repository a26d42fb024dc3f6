#include "app/qt/CStaticEx.h"

#include <QPainter>

namespace orsa::qt {

namespace {
constexpr char kIndicatorResource[] = ":/bitmaps/153.bmp";
constexpr QRgb kOpaqueBlack = 0xFF000000u;
}  // namespace

// No background of its own: the window's shows where nothing is painted.
CStaticEx::CStaticEx(QWidget* parent) : QWidget(parent) {}

void CStaticEx::SetBitmap(const QImage& bitmap) {
  bitmap_ = bitmap;
  // Colour-keyed transparency: exactly the transparent colour becomes clear, the rest opaque.
  QImage keyed = bitmap_.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = transparentColor_.rgb();
  for (int y = 0; y < keyed.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x) {
      if ((line[x] | 0xFF000000u) == key) line[x] = qRgba(0, 0, 0, 0);
    }
  }
  keyed_ = keyed;
  inked_ = QPixmap();
  update();
}

// The bitmap's black is drawn in the text colour of the control's palette, so that the mark
// keeps the contrast of the text beside it on a dark style as on a light one.
void CStaticEx::paintEvent(QPaintEvent*) {
  if (keyed_.isNull()) return;
  const QRgb ink = palette().color(foregroundRole()).rgb();
  if (inked_.isNull() || ink != inkOfPixmap_) {
    QImage inked = keyed_;
    for (int y = 0; y < inked.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(inked.scanLine(y));
      for (int x = 0; x < inked.width(); ++x) {
        if (line[x] == kOpaqueBlack) line[x] = ink | 0xFF000000u;
      }
    }
    inked_ = QPixmap::fromImage(inked);
    inkOfPixmap_ = ink;
  }
  QPainter painter(this);
  painter.drawPixmap(QPoint(0, 0), inked_);
}

QImage IndicatorBitmap() {
  // Read once: the three indicators share it.
  static const QImage bitmap(QString::fromLatin1(kIndicatorResource), "BMP");
  return bitmap;
}

}  // namespace orsa::qt
