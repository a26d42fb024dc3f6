#include "app/win32/CStaticEx.h"

#include <commctrl.h>

namespace orsa::win32 {
namespace {

// Names this subclass among any others on the same control.
constexpr UINT_PTR kSubclassId = 1;

}  // namespace

bool CStaticEx::Subclass(HWND control) {
  return control != nullptr && ::SetWindowSubclass(control, WindowProc, kSubclassId, 0) != FALSE;
}

void CStaticEx::Paint(HWND control, HDC dc) {
  const auto bitmap =
      reinterpret_cast<HBITMAP>(::SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (bitmap == nullptr) return;
  BITMAP info{};
  if (::GetObjectW(bitmap, sizeof info, &info) == 0) return;
  HDC memory = ::CreateCompatibleDC(dc);
  if (memory == nullptr) return;
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::TransparentBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight,
                   kTransparentColor);
  ::SelectObject(memory, previous);
  ::DeleteDC(memory);
}

LRESULT CALLBACK CStaticEx::WindowProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = ::BeginPaint(control, &paint);
      if (dc != nullptr) Paint(control, dc);
      ::EndPaint(control, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(control, reinterpret_cast<HDC>(wparam));
      return 0;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(control, WindowProc, kSubclassId);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(control, message, wparam, lparam);
}

}  // namespace orsa::win32
