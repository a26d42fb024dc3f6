#include "app/qt/RunUpdaterDialog.h"

#include "app/ORSAFirmwareUpdaterDialog.h"
#include "app/ProcessEnd.h"
#include "app/qt/UpdaterWindow.h"

namespace orsa::qt {

int RunUpdaterDialog(UpdaterWindow& window) {
  ORSAFirmwareUpdater_Dialog logic(window, *window.Handle());
  window.SetMessageHandler([&logic](const platform::PostedMessage& message) {
    logic.OnMessage(message.message, message.wparam, message.lparam);
  });
  logic.OnInitDialog();
  const int result = window.exec();
  // Messages still queued for the window find no logic any more.
  window.SetMessageHandler({});
  // The window is gone; a worker that the MIDI system still holds ends with the process.
  if (logic.WorkerLeftRunning()) EndProcessLeavingWorker(0);
  return result;
}

}  // namespace orsa::qt
