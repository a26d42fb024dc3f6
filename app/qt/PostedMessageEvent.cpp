#include "app/qt/PostedMessageEvent.h"

#include <QCoreApplication>

namespace orsa::qt {

QEvent::Type PostedMessageEvent::Type() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool QtWindowHandle::Post(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // postEvent is thread-safe and takes ownership of the event.
  QCoreApplication::postEvent(&receiver_, new PostedMessageEvent({message, wparam, lparam}));
  return true;
}

}  // namespace orsa::qt
