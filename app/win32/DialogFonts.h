#pragma once
// The dialog's font at normal (400) and bold (700) weight, made from the font of one of its
// controls; the two fonts are freed with this object.

#include "app/win32/WindowsApi.h"

namespace orsa::win32 {

class DialogFonts {
 public:
  DialogFonts() = default;
  ~DialogFonts();
  DialogFonts(const DialogFonts&) = delete;
  DialogFonts& operator=(const DialogFonts&) = delete;

  // Makes both fonts from the font of `control`, or from the dialog's own when the control has
  // none; replaces fonts made before.
  void Create(HWND dialog, HWND control);
  HFONT Normal() const { return normal_; }
  HFONT Bold() const { return bold_; }

 private:
  void Free();

  HFONT normal_ = nullptr;
  HFONT bold_ = nullptr;
};

}  // namespace orsa::win32
