#pragma once
// The indicator beside a version line: a static bitmap control that paints its bitmap at the
// bitmap's own size in its top-left corner, leaving the pixels of its transparent colour (white)
// unpainted so that the window's background shows through, and drawing its black in the
// palette's text colour.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace orsa::qt {

class CStaticEx : public QWidget {
 public:
  explicit CStaticEx(QWidget* parent = nullptr);

  // The bitmap to show; a null image shows nothing.
  void SetBitmap(const QImage& bitmap);
  const QImage& Bitmap() const { return bitmap_; }
  QColor TransparentColor() const { return transparentColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QColor transparentColor_{Qt::white};
  QImage bitmap_;
  // The bitmap with its transparent colour keyed out, made once per bitmap.
  QImage keyed_;
  // That, with black in the text colour it was last drawn with.
  QPixmap inked_;
  QRgb inkOfPixmap_ = 0;
};

// Bitmap 153 of the program's resources: a black triangle pointing right on white.
QImage IndicatorBitmap();

}  // namespace orsa::qt
