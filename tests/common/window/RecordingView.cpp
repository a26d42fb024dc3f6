#include "tests/common/window/RecordingView.h"

#include "app/DialogControls.h"

namespace orsa::testing {

void RecordingView::SetText(int32_t id, const std::wstring& text) {
  RecordedControl& control = controls[id];
  control.text = text;
  ++control.textChanges;
  if (id == kIdStatus) statusHistory.push_back(text);
}

void RecordingView::PumpWhileBoxOpen(platform::MessageQueue& queue,
                                     std::function<void(const platform::PostedMessage&)> handle) {
  pumpedQueue_ = &queue;
  handlePumped_ = std::move(handle);
}

void RecordingView::ShowBox(const DialogBox& box) {
  boxes.push_back(box);
  if (pumpedQueue_ != nullptr) {
    while (std::optional<platform::PostedMessage> m = pumpedQueue_->TryTake()) handlePumped_(*m);
  }
  if (whileBoxOpen) whileBoxOpen(box);
}

bool RecordingView::AskBox(const DialogBox& box) {
  ShowBox(box);
  return answer;
}

std::vector<std::wstring> RecordingView::BoxTexts() const {
  std::vector<std::wstring> texts;
  for (const DialogBox& box : boxes) texts.push_back(box.text);
  return texts;
}

}  // namespace orsa::testing
