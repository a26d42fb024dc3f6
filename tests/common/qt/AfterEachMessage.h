#pragma once
// A test's look at the Qt window between its messages.

#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

#include "app/qt/PostedMessageEvent.h"
#include "app/qt/UpdaterWindow.h"
#include "platform/Window.h"

namespace orsa::testing {

// Hands every posted message to the window itself, then lets the test look at the window right
// after that message was handled.
class AfterEachMessage : public QObject {
 public:
  using Step = std::function<void(const platform::PostedMessage&)>;
  AfterEachMessage(qt::UpdaterWindow& window, Step step) : window_(window), step_(std::move(step)) {
    window_.installEventFilter(this);
  }
  ~AfterEachMessage() override { window_.removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_ || event->type() != qt::PostedMessageEvent::Type()) return false;
    const platform::PostedMessage message = static_cast<qt::PostedMessageEvent*>(event)->Message();
    static_cast<QObject&>(window_).event(event);
    step_(message);
    return true;
  }

 private:
  qt::UpdaterWindow& window_;
  Step step_;
};

}  // namespace orsa::testing
