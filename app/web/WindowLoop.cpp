#include "app/web/WindowLoop.h"

#include "app/DialogControls.h"
#include "app/ORSAFirmwareUpdaterDialog.h"
#include "app/web/WebView.h"
#include "app/web/WebViewCalls.h"
#include "platform/MessageQueue.h"
#include "platform/web/Cooperative.h"

namespace orsa::web {
namespace {

class PageWindow {
 public:
  PageWindow() : dialog_(view_, queue_) {
    view_.SetModalLoop([this](const std::function<bool()>& answered) { Loop(answered, false); });
  }

  void Run() {
    dialog_.OnInitDialog();
    Loop([this] { return dialog_.Ended(); }, true);
  }

 private:
  bool Pending(bool takesCommands) {
    if (!queue_.Empty()) return true;
    if (takesCommands && orsa_view_command_pending() != 0) return true;
    const std::optional<double> timer = view_.NextTimer();
    return timer && *timer <= platform::web::NowMillis();
  }

  // Delivers until `done()` holds. A box's loop leaves the presses behind it for later: the page's
  // modal dialog keeps the window's buttons from being pressed meanwhile.
  void Loop(const std::function<bool()>& done, bool takesCommands) {
    while (!done()) {
      platform::web::WaitUntil([&] { return done() || Pending(takesCommands); }, view_.NextTimer());
      if (done()) return;
      if (takesCommands) {
        if (const int32_t id = orsa_view_next_command(); id != 0) {
          dialog_.OnMessage(kWmCommand, static_cast<uintptr_t>(id), 0);
          continue;
        }
      }
      if (std::optional<platform::PostedMessage> m = queue_.TryTake()) {
        dialog_.OnMessage(m->message, m->wparam, m->lparam);
        continue;
      }
      for (const uint32_t id : view_.TakeDueTimers(platform::web::NowMillis())) {
        dialog_.OnMessage(kWmTimer, id, 0);
      }
    }
  }

  WebView view_;
  platform::MessageQueue queue_;
  ORSAFirmwareUpdater_Dialog dialog_;
};

}  // namespace

void RunWindow() {
  PageWindow window;
  window.Run();
}

}  // namespace orsa::web
