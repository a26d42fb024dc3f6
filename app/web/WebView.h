#pragma once
// The updater window drawn by the page (view.js): every control call goes to the page's copy of
// dialog template 140, boxes become the page's modal dialogs. A box returns once the user has
// answered it; meanwhile its own loop keeps the window's messages and timer flowing, as a
// system's modal box does.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/UpdaterView.h"

namespace orsa::web {

class WebView final : public IUpdaterView {
 public:
  // The box's loop: runs the window's messages until `answered()` holds.
  using ModalLoop = std::function<void(const std::function<bool()>& answered)>;

  WebView();
  void SetModalLoop(ModalLoop loop) { modalLoop_ = std::move(loop); }

  void SetCaption(const std::wstring& text) override;
  void SetText(int32_t id, const std::wstring& text) override;
  void Show(int32_t id, bool shown) override;
  void Enable(int32_t id, bool enabled) override;
  void SetBold(int32_t id, bool bold) override;
  void SetProgress(int32_t position) override;
  void EnableClose(bool enabled) override;
  void SetTimer(uint32_t id, int32_t periodMillis) override;
  void KillTimer(uint32_t id) override;
  void ShowBox(const DialogBox& box) override;
  bool AskBox(const DialogBox& box) override;
  void EndDialog(int32_t result) override;

  // The timers: the earliest due time (page milliseconds), and the ids due by `now`, each
  // rescheduled one period on.
  std::optional<double> NextTimer() const;
  std::vector<uint32_t> TakeDueTimers(double now);

  bool Ended() const { return ended_; }

 private:
  // 1: Yes or OK, 0: No.
  int RunBox(const DialogBox& box, bool question);

  struct Timer {
    int32_t period;
    double due;
  };
  std::map<uint32_t, Timer> timers_;
  ModalLoop modalLoop_;
  bool ended_ = false;
};

}  // namespace orsa::web
