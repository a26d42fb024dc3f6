#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/qt/CStaticEx.h"
#include "app/qt/DialogTemplate.h"
#include "app/qt/DialogUnits.h"
#include "app/qt/UpdaterWindow.h"

namespace orsa::qt {
namespace {

struct UnitCase {
  DialogBaseUnits base;
  DialogRect units;
  QRect pixels;
};

TEST(DialogUnits, ConvertLikeThePlatformWithRoundingToTheNearestPixel) {
  const UnitCase cases[] = {
      // x * 6 / 4 and y * 15 / 8: 231, 213.75 -> 214, 75, 26.25 -> 26
      {{6, 15}, {154, 114, 50, 14}, QRect(231, 214, 75, 26)},
      // halves round up: 1 * 6 / 4 = 1.5 -> 2, 4 * 15 / 8 = 7.5 -> 8
      {{6, 15}, {1, 4, 3, 1}, QRect(2, 8, 5, 2)},
      {{7, 16}, {220, 136, 4, 7}, QRect(385, 272, 7, 14)},
      {{8, 13}, {0, 0, 0, 0}, QRect(0, 0, 0, 0)},
  };
  for (const UnitCase& c : cases) {
    EXPECT_EQ(c.base.ToPixels(c.units), c.pixels) << c.units.x << "," << c.units.y;
  }
}

TEST(DialogUnits, BaseUnitsComeFromTheFontsLetters) {
  const QFont font = DialogFont();
  const DialogBaseUnits base = BaseUnitsOf(font);
  const QFontMetrics metrics(font);
  EXPECT_EQ(base.charHeight, metrics.height());
  // About the width of a typical letter: between the narrowest and the widest.
  EXPECT_GE(base.averageCharWidth, metrics.horizontalAdvance('i'));
  EXPECT_LE(base.averageCharWidth, metrics.horizontalAdvance('W'));
  EXPECT_EQ(font.pointSize(), kDialogFontPoints);
}

// Each control sits where the template puts it, in proportion to the dialog's size: within one
// pixel of the template's fraction of the dialog (plus the rounding of the two conversions).
TEST(UpdaterWindowLayout, ControlsKeepTheTemplatesProportions) {
  UpdaterWindow window;
  const QSize dialog = window.size();
  const DialogBaseUnits& base = window.BaseUnits();
  EXPECT_EQ(dialog, QSize(base.ToPixelsX(kDialogSize.width), base.ToPixelsY(kDialogSize.height)));
  EXPECT_GT(dialog.width(), 220);  // a unit is more than a pixel with any readable font

  const auto near = [](int pixels, int units, int dialogPixels, int dialogUnits) {
    const double expected = static_cast<double>(units) * dialogPixels / dialogUnits;
    return std::abs(pixels - expected) <= 1.5;
  };
  for (const ControlTemplate& control : kControls) {
    QWidget* widget = window.Control(control.id);
    ASSERT_NE(widget, nullptr) << control.id;
    const QRect rect = widget->geometry();
    EXPECT_TRUE(near(rect.x(), control.rect.x, dialog.width(), kDialogSize.width)) << control.id;
    if (control.kind == ControlKind::kGroupBox) {
      // The frame's top line sits half a character below the control's top.
      EXPECT_EQ(rect.y(), base.ToPixelsY(control.rect.y) + base.charHeight / 2 - 1);
      EXPECT_EQ(rect.bottom(), base.ToPixels(control.rect).bottom());
      continue;
    }
    EXPECT_TRUE(near(rect.y(), control.rect.y, dialog.height(), kDialogSize.height)) << control.id;
    if (control.kind == ControlKind::kBitmap) {
      // Shown at the bitmap's own size.
      EXPECT_EQ(rect.size(), QSize(6, 11)) << control.id;
      continue;
    }
    EXPECT_TRUE(near(rect.width(), control.rect.width, dialog.width(), kDialogSize.width))
        << control.id;
    EXPECT_TRUE(near(rect.height(), control.rect.height, dialog.height(), kDialogSize.height))
        << control.id;
  }
}

TEST(UpdaterWindowLayout, ControlsHaveTheTemplatesKindsStylesAndTexts) {
  UpdaterWindow window;
  auto* update = qobject_cast<QPushButton*>(window.Control(kIdUpdate));
  auto* cancel = qobject_cast<QPushButton*>(window.Control(kIdCancel));
  ASSERT_TRUE(update && cancel);
  EXPECT_EQ(update->text(), "OK");
  EXPECT_TRUE(update->isDefault());  // Enter presses it
  EXPECT_EQ(cancel->text(), "Cancel");

  auto* progress = qobject_cast<QProgressBar*>(window.Control(kIdProgress));
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->minimum(), 0);
  EXPECT_EQ(progress->maximum(), 100);
  EXPECT_FALSE(progress->isTextVisible());

  struct LabelCase {
    int32_t id;
    QString text;
    Qt::Alignment horizontal;
  };
  const QString placeholder = QString::fromWCharArray(kStaticPlaceholder);
  const LabelCase labels[] = {
      {kIdStatus, placeholder, Qt::AlignLeft},   {kIdVersionCaption, "Version", Qt::AlignLeft},
      {kIdMainLine, placeholder, Qt::AlignLeft}, {kIdDspLine, placeholder, Qt::AlignLeft},
      {kIdSubLine, placeholder, Qt::AlignLeft},  {kIdElapsed, "Elapsed:", Qt::AlignLeft},
      {kIdPercent, "%", Qt::AlignHCenter},       {kIdRemaining, "Remaining:", Qt::AlignRight},
  };
  for (const LabelCase& c : labels) {
    auto* label = qobject_cast<QLabel*>(window.Control(c.id));
    ASSERT_NE(label, nullptr) << c.id;
    EXPECT_EQ(label->text(), c.text) << c.id;
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, c.horizontal) << c.id;
  }
  auto* frame = qobject_cast<QFrame*>(window.Control(kIdGroupBox));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->frameShape(), QFrame::Box);
  EXPECT_FALSE(frame->autoFillBackground());
  for (int32_t id : {kIdMainIndicator, kIdDspIndicator, kIdSubIndicator}) {
    auto* indicator = dynamic_cast<CStaticEx*>(window.Control(id));
    ASSERT_NE(indicator, nullptr) << id;
    EXPECT_FALSE(indicator->Bitmap().isNull()) << id;
  }
}

TEST(UpdaterWindowLayout, FrameHasCaptionAndCloseButOnlyThose) {
  UpdaterWindow window;
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());  // a fixed frame
}

}  // namespace
}  // namespace orsa::qt
