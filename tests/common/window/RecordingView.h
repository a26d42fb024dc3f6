#pragma once
// A view that remembers what the window showed: every control's text, visibility, state and
// font, the progress bar, the Close item, the timers, every box and the end of the dialog.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/UpdaterView.h"
#include "platform/MessageQueue.h"

namespace orsa::testing {

struct RecordedControl {
  std::wstring text;
  bool shown = true;
  bool enabled = true;
  bool bold = false;
  int textChanges = 0;
};

class RecordingView final : public IUpdaterView {
 public:
  void SetCaption(const std::wstring& text) override { caption = text; }
  void SetText(int32_t id, const std::wstring& text) override;
  void Show(int32_t id, bool shown) override { controls[id].shown = shown; }
  void Enable(int32_t id, bool enabled) override { controls[id].enabled = enabled; }
  void SetBold(int32_t id, bool bold) override { controls[id].bold = bold; }
  void SetProgress(int32_t position) override { progress = position; }
  void EnableClose(bool enabled) override { closeEnabled = enabled; }
  void SetTimer(uint32_t id, int32_t periodMillis) override { timers[id] = periodMillis; }
  void KillTimer(uint32_t id) override { timers.erase(id); }
  void ShowBox(const DialogBox& box) override;
  // Recorded with the boxes; answers `answer`.
  bool AskBox(const DialogBox& box) override;
  void EndDialog(int32_t result) override { endResult = result; }

  // From now on a box, while open, hands the messages queued for the window to `handle`, as the
  // message loop of a real box does; without it a box runs nothing.
  void PumpWhileBoxOpen(platform::MessageQueue& queue,
                        std::function<void(const platform::PostedMessage&)> handle);

  const RecordedControl& Control(int32_t id) { return controls[id]; }
  const std::wstring& Text(int32_t id) { return controls[id].text; }
  bool Shown(int32_t id) { return controls[id].shown; }
  // Texts of the boxes shown so far.
  std::vector<std::wstring> BoxTexts() const;

  std::wstring caption;
  std::map<int32_t, RecordedControl> controls;
  // Every text the status line showed, in order.
  std::vector<std::wstring> statusHistory;
  int32_t progress = -1;
  std::optional<bool> closeEnabled;
  std::map<uint32_t, int32_t> timers;
  std::vector<DialogBox> boxes;
  std::optional<int32_t> endResult;
  bool answer = false;
  // Runs while a box is open, as a user's actions would, after the queued messages.
  std::function<void(const DialogBox&)> whileBoxOpen;

 private:
  platform::MessageQueue* pumpedQueue_ = nullptr;
  std::function<void(const platform::PostedMessage&)> handlePumped_;
};

}  // namespace orsa::testing
