// The report for a person: status and version lines as the window shows them, boxes as
// "error: ..." and "info: ...", and while updating one progress line.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "app/StatusTexts.h"
#include "app/cli/Report.h"
#include "app/cli/TerminalText.h"
#include "platform/TextConversion.h"

namespace orsa::cli {
namespace {

using platform::Utf8FromWide;

constexpr int kBarWidth = 24;
// The progress line is redrawn at most ten times a second.
constexpr std::chrono::milliseconds kRedrawInterval{100};
constexpr char kNoPorts[] = "(none)";
// Shown as "v?.??".
constexpr int32_t kNoVersion = 0;

class TextReport final : public IReport {
 public:
  explicit TextReport(bool terminal) : terminal_(terminal) {}

  void Status(const std::wstring& text) override { Line(TerminalText(text)); }
  void VersionLine(const VersionLineReport& line) override { Line(TerminalText(line.text)); }

  void Progress(const ProgressLine& line) override {
    std::lock_guard lock(mutex_);
    progress_ = line;
    active_ = true;
    if (!terminal_) {
      if (line.labelsChanged) std::printf("%s\n", ProgressText().c_str());
      std::fflush(stdout);
      return;
    }
    pending_ = true;
    if (std::chrono::steady_clock::now() - lastDraw_ >= kRedrawInterval) DrawLocked();
  }

  void EndProgress() override {
    std::lock_guard lock(mutex_);
    if (terminal_) ClearLocked();
    active_ = pending_ = false;
    std::fflush(stdout);
  }

  void KeepProgress() override {
    std::lock_guard lock(mutex_);
    if (terminal_ && drawn_) {
      if (pending_) DrawLocked();
      std::printf("\n");
    }
    active_ = drawn_ = pending_ = false;
    drawnLength_ = 0;
    std::fflush(stdout);
  }

  std::optional<std::chrono::steady_clock::time_point> Flush() override {
    std::lock_guard lock(mutex_);
    if (!pending_) return std::nullopt;
    if (std::chrono::steady_clock::now() - lastDraw_ < kRedrawInterval)
      return lastDraw_ + kRedrawInterval;
    DrawLocked();
    return std::nullopt;
  }

  void Box(const DialogBox& box) override {
    Line((box.icon == BoxIcon::kError ? "error: " : "info: ") + TerminalText(box.text));
  }
  void State(int32_t) override {}
  void Notify(uint32_t, int32_t) override {}
  void Note(const std::string& text) override { Line(TerminalText(text)); }

  void Ports(const std::vector<std::wstring>& inputs,
             const std::vector<std::wstring>& outputs) override {
    PortList("MIDI inputs:", inputs);
    PortList("MIDI outputs:", outputs);
    std::fflush(stdout);
  }

  // "1  NAME", then its ports, then its model and versions or why they were not read.
  void Device(const ListedDevice& device) override {
    std::string text = std::to_string(device.number) + "  " + TerminalText(device.name) + "\n";
    text += "   ports: " + TerminalText(device.input) + " (input), " + TerminalText(device.output) +
            " (output)\n";
    if (device.inUse) {
      text += "   in use by another updater, not read\n";
    } else if (device.answered) {
      text += "   model " + std::string(1, device.model.value_or('?')) + ":";
      const char* separator = " ";
      for (const ListedComponent& component : device.components) {
        text += separator + TerminalText(component.name) + " " + Shown(component.installed) +
                " -> " + Shown(component.newVersion);
        separator = ", ";
      }
      text += "\n";
    }
    if (!device.inUse && !device.tried.empty())
      text += std::string(device.answered ? "   not wholly read: " : "   did not answer: ") +
              TerminalText(device.tried) + "\n";
    Line(text.substr(0, text.size() - 1));
  }

  void Exit(int) override { EndProgress(); }

 private:
  // A heading, then one line per port, or a line that says there is none.
  static void PortList(const char* heading, const std::vector<std::wstring>& names) {
    std::printf("%s\n", heading);
    if (names.empty()) std::printf("  %s\n", kNoPorts);
    for (size_t i = 0; i < names.size(); ++i)
      std::printf("  %zu: %s\n", i, TerminalText(names[i]).c_str());
  }

  static std::string Shown(const std::optional<int32_t>& version) {
    return Utf8FromWide(VersionText(version.value_or(kNoVersion)));
  }

  // A line of its own; the progress line, if shown, is drawn again below it.
  void Line(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (terminal_) ClearLocked();
    std::printf("%s\n", text.c_str());
    if (terminal_ && active_) DrawLocked();
    std::fflush(stdout);
  }

  // The line is redrawn from its start, and blanked, with spaces alone: a console may take no
  // escape sequence (one that accepts virtual-terminal mode and ignores it shows them).
  void ClearLocked() {
    if (!drawn_) return;
    std::printf("\r%s\r", std::string(drawnLength_, ' ').c_str());
    drawn_ = false;
    drawnLength_ = 0;
  }

  void DrawLocked() {
    const std::string text = ProgressText();
    // What is left of a longer line drawn before is covered.
    const size_t cover = drawn_ && drawnLength_ > text.size() ? drawnLength_ - text.size() : 0;
    std::printf("\r%s%s", text.c_str(), std::string(cover, ' ').c_str());
    drawnLength_ = text.size() + cover;
    std::fflush(stdout);
    drawn_ = true;
    pending_ = false;
    lastDraw_ = std::chrono::steady_clock::now();
  }

  std::string ProgressText() const {
    const int filled = std::clamp(progress_.position, 0, 100) * kBarWidth / 100;
    std::string text;
    if (!progress_.component.empty()) text = TerminalText(progress_.component) + " ";
    text += '[';
    text.append(static_cast<size_t>(filled), '#');
    text.append(static_cast<size_t>(kBarWidth - filled), '-');
    text += ']';
    for (const std::wstring* label : {&progress_.percent, &progress_.elapsed, &progress_.remaining})
      if (!label->empty()) text += "  " + Utf8FromWide(*label);
    return text;
  }

  const bool terminal_;
  std::mutex mutex_;
  ProgressLine progress_;
  bool active_ = false;
  size_t drawnLength_ = 0;  // columns the drawn progress line takes
  bool drawn_ = false;
  bool pending_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace

std::unique_ptr<IReport> CreateTextReport(bool terminal) {
  return std::make_unique<TextReport>(terminal);
}

}  // namespace orsa::cli
