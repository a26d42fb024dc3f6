#pragma once
// Dialog units to pixels, as the window system converts a dialog template: a horizontal unit is a
// quarter of the dialog font's average character width, a vertical unit an eighth of its height.

#include <QFont>
#include <QRect>

#include "app/qt/DialogTemplate.h"

namespace orsa::qt {

struct DialogBaseUnits {
  int averageCharWidth = 0;
  int charHeight = 0;

  // Rounded to the nearest pixel, like the platform's MulDiv.
  int ToPixelsX(int units) const;
  int ToPixelsY(int units) const;
  QRect ToPixels(const DialogRect& rect) const;
};

// The base units of `font`: the average width of the 52 Latin letters, rounded, and the line
// height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// The template's font where the system has it, otherwise the system's UI font, at the template's
// size.
QFont DialogFont();

}  // namespace orsa::qt
