#pragma once
// The updater window's layout, the dialog template it shares with the Windows build, by the names
// the Qt window uses.

#include "app/DialogControls.h"
#include "resources/DialogTemplate.h"

namespace orsa::qt {

using resources::ControlKind;
using resources::ControlTemplate;
using resources::DialogRect;
using resources::kControls;
using resources::kDialogCaption;
using resources::kDialogFontFace;
using resources::kDialogFontPoints;
using resources::kDialogSize;
using resources::kIdGroupBox;
using resources::kProgressMaximum;
using resources::kProgressMinimum;
using resources::kStaticPlaceholder;
using resources::TextAlign;

}  // namespace orsa::qt
