#pragma once
// Window messages posted from any thread travel through Qt's event queue to the window's thread.

#include <QEvent>
#include <QObject>

#include "platform/Window.h"

namespace orsa::qt {

class PostedMessageEvent : public QEvent {
 public:
  explicit PostedMessageEvent(const platform::PostedMessage& message)
      : QEvent(Type()), message_(message) {}

  static QEvent::Type Type();
  const platform::PostedMessage& Message() const { return message_; }

 private:
  platform::PostedMessage message_;
};

// The window handle of a Qt object: Post queues a PostedMessageEvent for `receiver`, which
// must outlive every thread that posts through the handle.
class QtWindowHandle final : public platform::IWindow {
 public:
  explicit QtWindowHandle(QObject& receiver) : receiver_(receiver) {}
  bool Post(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  QObject& receiver_;
};

}  // namespace orsa::qt
