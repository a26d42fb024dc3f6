#include "app/win32/DialogFonts.h"

namespace orsa::win32 {
namespace {

HFONT FontOf(HWND window) {
  return window == nullptr ? nullptr
                           : reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
}

HFONT WithWeight(LOGFONTW font, LONG weight) {
  font.lfWeight = weight;
  return ::CreateFontIndirectW(&font);
}

}  // namespace

DialogFonts::~DialogFonts() {
  Free();
}

void DialogFonts::Create(HWND dialog, HWND control) {
  Free();
  HFONT source = FontOf(control);
  if (source == nullptr) source = FontOf(dialog);
  // A control that uses the system font answers WM_GETFONT with none.
  if (source == nullptr) source = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTW font{};
  if (::GetObjectW(source, sizeof font, &font) == 0) return;
  normal_ = WithWeight(font, FW_NORMAL);
  bold_ = WithWeight(font, FW_BOLD);
}

void DialogFonts::Free() {
  if (normal_ != nullptr) ::DeleteObject(normal_);
  if (bold_ != nullptr) ::DeleteObject(bold_);
  normal_ = nullptr;
  bold_ = nullptr;
}

}  // namespace orsa::win32
