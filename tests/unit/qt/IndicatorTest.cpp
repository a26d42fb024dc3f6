#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPalette>

#include "app/qt/CStaticEx.h"

namespace orsa::qt {
namespace {

const QRgb kGround = qRgb(0x12, 0x80, 0xC0);  // any colour but the bitmap's own

// The widget drawn on a ground of kGround, as it would appear on the window.
QImage DrawOnGround(CStaticEx& control, QSize size) {
  control.resize(size);
  QImage image(size, QImage::Format_RGB32);
  image.fill(kGround);
  control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

bool InTriangle(int x, int y) {
  return std::abs(y - 5) <= 5 - x;
}

TEST(IndicatorBitmap, IsABlackTrianglePointingRightOnWhite) {
  const QImage bitmap = IndicatorBitmap();
  ASSERT_EQ(bitmap.size(), QSize(6, 11));
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(bitmap.pixel(x, y), InTriangle(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
          << x << "," << y;
    }
  }
}

TEST(CStaticEx, DrawsTheTrianglesBlackAndLeavesTheWhiteGroundTransparent) {
  CStaticEx control;
  control.SetBitmap(IndicatorBitmap());
  EXPECT_EQ(control.TransparentColor(), QColor(Qt::white));
  // Larger than the bitmap: the bitmap sits in the top-left corner at its own size.
  const QImage drawn = DrawOnGround(control, QSize(10, 14));
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const bool black = x < 6 && y < 11 && InTriangle(x, y);
      EXPECT_EQ(drawn.pixel(x, y), black ? qRgb(0, 0, 0) : kGround) << x << "," << y;
    }
  }
}

// A dark style: the mark is drawn in the text colour, not black on near-black.
TEST(CStaticEx, DrawsTheTriangleInThePalettesTextColour) {
  CStaticEx control;
  QPalette dark = control.palette();
  dark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
  dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
  control.setPalette(dark);
  control.SetBitmap(IndicatorBitmap());
  const QImage drawn = DrawOnGround(control, QSize(6, 11));
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(drawn.pixel(x, y), InTriangle(x, y) ? qRgb(0xEE, 0xEE, 0xEE) : kGround)
          << x << "," << y;
    }
  }
}

TEST(CStaticEx, KeysOutExactlyWhite) {
  QImage bitmap(3, 1, QImage::Format_RGB32);
  bitmap.setPixel(0, 0, qRgb(255, 255, 255));
  bitmap.setPixel(1, 0, qRgb(254, 255, 255));
  bitmap.setPixel(2, 0, qRgb(128, 128, 128));
  CStaticEx control;
  control.SetBitmap(bitmap);
  const QImage drawn = DrawOnGround(control, QSize(3, 1));
  EXPECT_EQ(drawn.pixel(0, 0), kGround);
  EXPECT_EQ(drawn.pixel(1, 0), qRgb(254, 255, 255));
  EXPECT_EQ(drawn.pixel(2, 0), qRgb(128, 128, 128));
}

TEST(CStaticEx, WithoutABitmapPaintsNothing) {
  CStaticEx control;
  const QImage drawn = DrawOnGround(control, QSize(4, 4));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(drawn.pixel(x, y), kGround);
  }
}

}  // namespace
}  // namespace orsa::qt
