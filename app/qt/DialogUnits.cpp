#include "app/qt/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace orsa::qt {

namespace {

constexpr int kHorizontalUnitsPerChar = 4;
constexpr int kVerticalUnitsPerChar = 8;
constexpr char kLatinAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int MulDivRounded(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

int DialogBaseUnits::ToPixelsX(int units) const {
  return MulDivRounded(units, averageCharWidth, kHorizontalUnitsPerChar);
}

int DialogBaseUnits::ToPixelsY(int units) const {
  return MulDivRounded(units, charHeight, kVerticalUnitsPerChar);
}

QRect DialogBaseUnits::ToPixels(const DialogRect& rect) const {
  return QRect(ToPixelsX(rect.x), ToPixelsY(rect.y), ToPixelsX(rect.width), ToPixelsY(rect.height));
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  // The width of the 52 letters over 26, halved with rounding: the platform's own average.
  const int letters = metrics.horizontalAdvance(QString::fromLatin1(kLatinAlphabet));
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QFont DialogFont() {
  const QString face = QString::fromWCharArray(kDialogFontFace);
  QFont font = QFontDatabase::hasFamily(face)
                   ? QFont(face)
                   : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(kDialogFontPoints);
  return font;
}

}  // namespace orsa::qt
