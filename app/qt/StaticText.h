#pragma once
// A static text control: one alignment for its text and, where the layout asks for it, an
// ellipsis in place of what does not fit.

#include <QLabel>

#include "app/qt/DialogTemplate.h"

namespace orsa::qt {

class StaticText : public QLabel {
 public:
  StaticText(const ControlTemplate& control, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool wordEllipsis_;
};

}  // namespace orsa::qt
