#pragma once
// The updater window drawn in a terminal: it keeps what each control shows and tells the report
// what a person would see change: the status line, the version lines, the progress line while
// the time labels are shown, and the boxes.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/DialogControls.h"
#include "app/UpdaterView.h"
#include "app/cli/Report.h"
#include "app/cli/WindowTimer.h"

namespace orsa::cli {

// The component's label in a version line: "Main :  v1.00 ..." -> "Main".
std::wstring ComponentLabel(const std::wstring& line);
// A version the device or an image reports, as the window would show it; none when not known.
std::optional<int32_t> ShownVersion(int32_t version);

class TerminalView final : public IUpdaterView {
 public:
  TerminalView(IReport& report, platform::IWindow& window) : report_(report), timer_(window) {}

  void SetCaption(const std::wstring&) override {}
  void SetText(int32_t id, const std::wstring& text) override;
  void Show(int32_t id, bool shown) override;
  void Enable(int32_t, bool) override {}
  void SetBold(int32_t id, bool bold) override;
  void SetProgress(int32_t position) override;
  void EnableClose(bool) override {}
  void SetTimer(uint32_t id, int32_t periodMillis) override { timer_.Set(id, periodMillis); }
  void KillTimer(uint32_t id) override { timer_.Kill(id); }
  void ShowBox(const DialogBox& box) override;
  // The terminal bounds the wait for a restarting device with --wait instead: the answer is No.
  bool AskBox(const DialogBox&) override { return false; }
  void EndDialog(int32_t) override { report_.EndProgress(); }

  // Reports the time labels once a message has been handled: the timer refreshes all three.
  void AfterMessage();
  // While the window handles a notification of the installed version, that version is the one
  // its version line shows; otherwise the line shows the engine's installed-firmware list.
  void SetInstalledVersionAtHand(std::optional<int32_t> version) {
    installedVersionAtHand_ = version;
  }

  // Reports the box and returns once the user has acknowledged it; without it, the box is
  // reported as it is.
  std::function<void(const DialogBox&)> onBox;

 private:
  struct Control {
    std::wstring text;
    bool shown = true;
    bool bold = false;
    // For a version line, the versions its text shows.
    std::optional<int32_t> installed, newVersion;
  };

  // The elapsed label stands for the three time labels, which are shown and hidden together.
  bool Updating() { return controls_[kIdElapsed].shown; }
  void ReportProgress(bool labelsChanged);
  static int32_t VersionLineKind(int32_t id);
  void ReportVersionLine(int32_t kind, const Control& control);
  std::optional<int32_t> InstalledVersion(int32_t kind) const;

  IReport& report_;
  WindowTimer timer_;
  std::map<int32_t, Control> controls_;
  int32_t position_ = 0;
  bool labelsChanged_ = false;
  std::optional<int32_t> installedVersionAtHand_;
};

}  // namespace orsa::cli
