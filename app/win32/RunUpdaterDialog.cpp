#include "app/win32/RunUpdaterDialog.h"

#include "app/win32/WindowsApi.h"
// The common controls' declarations need windows.h first.
#include <commctrl.h>

#include "app/ORSAFirmwareUpdaterDialog.h"
#include "app/ProcessEnd.h"
#include "app/win32/UpdaterWindow.h"

namespace orsa::win32 {
namespace {

// The progress bar's window class is registered here; without it the template cannot be made.
void InitCommonControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&controls);
}

}  // namespace

int RunUpdaterDialog(UpdaterWindow& window) {
  InitCommonControls();
  ORSAFirmwareUpdater_Dialog logic(window, *window.Handle());
  window.SetMessageHandler([&logic](const platform::PostedMessage& message) {
    logic.OnMessage(message.message, message.wparam, message.lparam);
  });
  const INT_PTR result =
      window.RunModal(::GetModuleHandleW(nullptr), [&logic] { logic.OnInitDialog(); });
  // Nothing reaches the logic any more; its destructor stops and waits for a worker still running.
  window.SetMessageHandler({});
  // The window is gone; a worker that the MIDI system still holds ends with the process.
  if (logic.WorkerLeftRunning()) EndProcessLeavingWorker(0);
  return static_cast<int>(result);
}

}  // namespace orsa::win32
