// The indicator control painting the indicator bitmap of the program's resources: at the bitmap's
// own size in the control's top-left corner, its white pixels left as the background was.

#include <gtest/gtest.h>

#include "app/win32/CStaticEx.h"
#include "app/win32/WindowsApi.h"
#include "resources/DialogTemplate.h"

namespace orsa::win32 {
namespace {

constexpr int kCanvasSize = 16;
constexpr COLORREF kBackground = RGB(200, 30, 40);
// The indicator's transparent colour.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A 32-bit canvas filled with the background colour, and a static bitmap control to paint on it.
class IndicatorPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = kCanvasSize;
    format.bmiHeader.biHeight = -kCanvasSize;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    canvas_ = ::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(canvas_, nullptr);
    dc_ = ::CreateCompatibleDC(nullptr);
    previous_ = ::SelectObject(dc_, canvas_);
    HBRUSH brush = ::CreateSolidBrush(kBackground);
    const RECT all{0, 0, kCanvasSize, kCanvasSize};
    ::FillRect(dc_, &all, brush);
    ::DeleteObject(brush);

    control_ = ::CreateWindowExW(0, L"Static", L"", WS_POPUP | SS_BITMAP, 0, 0, kCanvasSize,
                                 kCanvasSize, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(control_, nullptr);
  }

  void TearDown() override {
    if (control_ != nullptr) ::DestroyWindow(control_);
    if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
    if (dc_ != nullptr) {
      ::SelectObject(dc_, previous_);
      ::DeleteDC(dc_);
    }
    if (canvas_ != nullptr) ::DeleteObject(canvas_);
  }

  HBITMAP GiveIndicatorBitmap() {
    bitmap_ = static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                MAKEINTRESOURCEW(resources::kIndicatorBitmapId),
                                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ::SendMessageW(control_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap_));
    return bitmap_;
  }

  HBITMAP canvas_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  HWND control_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

TEST_F(IndicatorPaint, DrawsTheBitmapAtItsOwnSizeWithWhiteLeftTransparent) {
  HBITMAP bitmap = GiveIndicatorBitmap();
  ASSERT_NE(bitmap, nullptr) << "bitmap 153 is missing from the resources";
  BITMAP size{};
  ASSERT_NE(::GetObjectW(bitmap, sizeof size, &size), 0);
  EXPECT_EQ(size.bmWidth, 6);
  EXPECT_EQ(size.bmHeight, 11);

  CStaticEx::Paint(control_, dc_);

  HDC source = ::CreateCompatibleDC(nullptr);
  HGDIOBJ sourcePrevious = ::SelectObject(source, bitmap);
  int painted = 0;
  for (int y = 0; y < kCanvasSize; ++y) {
    for (int x = 0; x < kCanvasSize; ++x) {
      const bool inside = x < size.bmWidth && y < size.bmHeight;
      const COLORREF original = inside ? ::GetPixel(source, x, y) : kWhite;
      const COLORREF expected = original == kWhite ? kBackground : original;
      EXPECT_EQ(::GetPixel(dc_, x, y), expected) << "at " << x << "," << y;
      if (expected != kBackground) ++painted;
    }
  }
  ::SelectObject(source, sourcePrevious);
  ::DeleteDC(source);
  // The black triangle is there at all.
  EXPECT_GT(painted, 0);
}

TEST_F(IndicatorPaint, PaintsNothingWithoutABitmap) {
  CStaticEx::Paint(control_, dc_);
  for (int y = 0; y < kCanvasSize; ++y)
    for (int x = 0; x < kCanvasSize; ++x)
      EXPECT_EQ(::GetPixel(dc_, x, y), kBackground) << "at " << x << "," << y;
}

}  // namespace
}  // namespace orsa::win32
