#pragma once
// What the updater window's logic needs from a toolkit: its controls by id, timer 1, the system
// menu's Close item, modal boxes and the end of the dialog. The Qt window and the terminal each
// implement it; the tests record it. Every call comes from the window's thread.

#include <cstdint>
#include <optional>
#include <string>

#include "app/ErrorText.h"

namespace orsa {

// One modal box: its text, its icon, the string-table number of its text and, for an error or
// information code, the code.
struct DialogBox {
  std::wstring text;
  BoxIcon icon = BoxIcon::kInformation;
  uint32_t textNumber = 0;
  std::optional<int32_t> code;
};

class IUpdaterView {
 public:
  virtual ~IUpdaterView() = default;

  virtual void SetCaption(const std::wstring& text) = 0;
  virtual void SetText(int32_t id, const std::wstring& text) = 0;
  virtual void Show(int32_t id, bool shown) = 0;
  virtual void Enable(int32_t id, bool enabled) = 0;
  // The dialog's font at bold (700) or normal (400) weight.
  virtual void SetBold(int32_t id, bool bold) = 0;
  // Position of the progress bar, 0 to 100.
  virtual void SetProgress(int32_t position) = 0;
  // The system menu's Close item, and with it the caption's Close button.
  virtual void EnableClose(bool enabled) = 0;

  // Starts (or restarts) a timer whose ticks reach the window as kWmTimer with the id.
  virtual void SetTimer(uint32_t id, int32_t periodMillis) = 0;
  virtual void KillTimer(uint32_t id) = 0;

  // Returns once the user has closed the box.
  virtual void ShowBox(const DialogBox& box) = 0;
  // A box with Yes and No; true when the user answered Yes.
  virtual bool AskBox(const DialogBox& box) = 0;
  virtual void EndDialog(int32_t result) = 0;
};

}  // namespace orsa
