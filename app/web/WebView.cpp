#include "app/web/WebView.h"

#include <algorithm>

#include "app/web/WebViewCalls.h"
#include "platform/TextConversion.h"
#include "platform/web/Cooperative.h"
#include "resources/DialogTemplate.h"

namespace orsa::web {
namespace {
constexpr int kBoxOpen = -1;
constexpr int32_t kNoCode = -1;
constexpr int32_t kShortestPeriodMillis = 1;
}  // namespace

WebView::WebView() {
  using resources::kDialogSize;
  for (const resources::ControlTemplate& control : resources::kControls) {
    orsa_view_control(control.id, static_cast<int>(control.kind), control.rect.x, control.rect.y,
                      control.rect.width, control.rect.height,
                      platform::Utf8FromWide(control.text).c_str(), static_cast<int>(control.align),
                      control.wordEllipsis ? 1 : 0);
  }
  orsa_view_build(kDialogSize.width, kDialogSize.height,
                  platform::Utf8FromWide(resources::kDialogCaption).c_str());
}

void WebView::SetCaption(const std::wstring& text) {
  orsa_view_caption(platform::Utf8FromWide(text).c_str());
}

void WebView::SetText(int32_t id, const std::wstring& text) {
  orsa_view_text(id, platform::Utf8FromWide(text).c_str());
}

void WebView::Show(int32_t id, bool shown) {
  orsa_view_show(id, shown ? 1 : 0);
}

void WebView::Enable(int32_t id, bool enabled) {
  orsa_view_enable(id, enabled ? 1 : 0);
}

void WebView::SetBold(int32_t id, bool bold) {
  orsa_view_bold(id, bold ? 1 : 0);
}

void WebView::SetProgress(int32_t position) {
  orsa_view_progress(position);
}

void WebView::EnableClose(bool enabled) {
  orsa_view_enable_close(enabled ? 1 : 0);
}

void WebView::SetTimer(uint32_t id, int32_t periodMillis) {
  // A system timer's shortest period is a tick; none fires in a loop without end.
  const int32_t period = std::max(periodMillis, kShortestPeriodMillis);
  timers_[id] = Timer{period, platform::web::NowMillis() + period};
}

void WebView::KillTimer(uint32_t id) {
  timers_.erase(id);
}

std::optional<double> WebView::NextTimer() const {
  std::optional<double> next;
  for (const auto& [id, timer] : timers_) {
    if (!next || timer.due < *next) next = timer.due;
  }
  return next;
}

std::vector<uint32_t> WebView::TakeDueTimers(double now) {
  std::vector<uint32_t> due;
  for (auto& [id, timer] : timers_) {
    if (timer.due > now) continue;
    due.push_back(id);
    // Ticks missed while the page was held up are not made up, as a system timer's are not.
    while (timer.due <= now) timer.due += timer.period;
  }
  return due;
}

int WebView::RunBox(const DialogBox& box, bool question) {
  orsa_view_box(platform::Utf8FromWide(box.text).c_str(), static_cast<int>(box.icon),
                question ? 1 : 0, box.code.value_or(kNoCode));
  modalLoop_([] { return orsa_view_box_answer() != kBoxOpen; });
  return orsa_view_box_answer();
}

void WebView::ShowBox(const DialogBox& box) {
  RunBox(box, false);
}

bool WebView::AskBox(const DialogBox& box) {
  return RunBox(box, true) == 1;
}

void WebView::EndDialog(int32_t result) {
  ended_ = true;
  orsa_view_ended(result);
}

}  // namespace orsa::web
