#pragma once
// The indicator beside a version line: a static bitmap control of the dialog template whose
// painting is taken over so that its bitmap is drawn at the bitmap's own size in the control's
// top-left corner, with the pixels of the transparent colour (white) left unpainted so that the
// window's background shows through.

#include "app/win32/WindowsApi.h"

namespace orsa::win32 {

class CStaticEx {
 public:
  static constexpr COLORREF kTransparentColor = RGB(255, 255, 255);

  // Takes over the painting of the static bitmap control `control` until it is destroyed.
  // False when the control cannot be subclassed; it then paints as a plain static control.
  static bool Subclass(HWND control);
  // Paints the control's bitmap (STM_GETIMAGE) on `dc`; nothing when it has none.
  static void Paint(HWND control, HDC dc);

 private:
  static LRESULT CALLBACK WindowProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR id, DWORD_PTR data);
};

}  // namespace orsa::win32
