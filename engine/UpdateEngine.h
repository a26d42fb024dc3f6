#pragma once
// The process-wide engine: everything that talking to the device needs. Its operations run on the
// one worker thread of the moment; the window creates and destroys it, clears and sets the cancel
// flag, signals the notification event and reads the lists once a worker has ended.
//
// The device's replies, the connected model and the state of the block being sent are kept by the
// protocol object, whose receive handlers fill the reply fields on the MIDI callback thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/ComponentDescriptor.h"
#include "engine/Progress.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Window.h"
#include "protocol/ComponentKind.h"
#include "protocol/ComponentVersion.h"
#include "protocol/DeviceProtocol.h"

namespace orsa {

class CUpdateEngine {
 public:
  static constexpr int kModelRows = 2;
  static constexpr int kMaxComponents = kComponentKinds;

  CUpdateEngine();
  CUpdateEngine(const CUpdateEngine&) = delete;
  CUpdateEngine& operator=(const CUpdateEngine&) = delete;

  // The connect loop: searches for the device every 10 s until found or cancelled (and once more
  // when connectSearchLimit runs out, which ends it), then takes its heartbeat and reads the
  // installed versions. Reports a failure to the window as one Error.
  bool Connect(platform::WindowHandle window);

  // Loads the connected model's images into the image table and fills the new-firmware list.
  void BuildNewFirmwareList();

  // Closes the ports and opens the first port pair of the device; false when there is none.
  bool FindAndOpenDevice();
  // The connect loop's search. The pair it opens may belong to another device than the one
  // connected before (the other model, say), so the model character and the component count of
  // that one are forgotten first.
  bool FindAndOpenNewDevice();
  // Opens and starts the input with the protocol's router as handler; error 1000 on failure.
  void StartInputPort(uint32_t deviceId);

  void HeartbeatHandshake() { protocol.HeartbeatHandshake(); }
  void ReadInstalledVersions() { protocol.ReadInstalledVersions(installedFirmwareList); }
  // Sends the current block with the current descriptor's tag; 1012 when none is current.
  void SendFirmwareBlock();
  void WaitBlockAcknowledge(uint8_t& value);

  // --- The update run, on the update worker ---
  // Selects, switches into update mode, erases, writes and checks each marked component, then
  // restarts the device. Reports a failure to the window as one Error and returns false.
  bool RunUpdate(platform::WindowHandle window);
  // Marks Main, and DSP and Sub when in update mode or at another version than the image; 1003.
  void SelectComponents();
  // True when every component reports normal mode and the image's version; 1003.
  bool IsUpToDate();
  // Makes the descriptor of this model character and kind current and returns 0; 1 and none
  // current when there is none.
  int32_t SelectDescriptor(int32_t modelCharacter, int32_t kind);
  // Switches one component into update mode; after Main's reboot finds the device again and
  // checks that every marked component reports update mode, as it does at once when Main is in
  // update mode already. 1001, 1003, 1009, 1000; the search for the rebooting device stops with
  // 1001 once cancelFlag is set.
  void EnterUpdateMode(int32_t kind);
  // Every marked component reports update mode; 1003, 1009.
  void ConfirmMarkedInUpdateMode();
  // Restarts the marked DSP and Sub and always Main in normal operation, finds the device again
  // and checks that the same model came back; leaves the ports closed. 1001, 1003, 1004, 1009,
  // 1016, 1000. The searches for the rebooting device stop with 1001 once cancelFlag is set.
  void RestartComponents(platform::WindowHandle window);
  // Kinds below the connected model's component count.
  int32_t ComponentsToVisit() const;
  // Before the first erase: the images loaded are those of the model the device reports in this
  // run; 1016, or 1012 when none are loaded.
  void CheckLoadedModel();
  // Erases, writes and checks one component; 1012 before anything is sent when its descriptor or
  // a long enough image is missing.
  void RewriteComponent(int32_t kind, platform::WindowHandle window);

  // Overall percentage and remaining time; every wait of the protocol steps it.
  CProgress progress;

 private:
  // The protocol's waits step the progress estimate through this.
  class ProgressTickAdapter final : public protocol::IProgressTicker {
   public:
    explicit ProgressTickAdapter(CProgress& progress) : progress_(progress) {}
    void Tick(int32_t component, int32_t block) override { progress_.Tick(component, block); }
    std::optional<platform::Millis> TickDue() const override { return progress_.TickDue(); }

   private:
    CProgress& progress_;
  };
  ProgressTickAdapter tickAdapter_{progress};

 public:
  // Model character, component count, reply fields and block transfer state.
  protocol::CDeviceProtocol protocol{tickAdapter_};

  std::vector<ComponentVersion> newFirmwareList;
  std::vector<ComponentVersion> installedFirmwareList;
  // Row 0 for model '1', row 1 for model '2'; column = component kind.
  std::array<std::array<ComponentDescriptor, kMaxComponents>, kModelRows> descriptorTable;
  const ComponentDescriptor* currentDescriptor = nullptr;
  // 1 = rewrite this component kind in the update run.
  std::array<uint8_t, kMaxComponents> updateMarks{};
  // Releases a worker waiting in NotifyWindow once the window has shown its box.
  platform::ManualResetEvent notificationEvent{false};
  // Set by the window once it begins to close; the connect loop stops on it, and so does the
  // search for a device rebooting during an update run. Set it through Cancel, which wakes them.
  std::atomic<bool> cancelFlag{false};
  // Sets cancelFlag and wakes the waits that look at it.
  void Cancel();
  // None: the connect loop searches until it finds the device or is cancelled. A front end that
  // must not search for ever sets how long, from the start of the connect loop, it searches: once
  // that has passed, one last search is made (at once if the bound is 0) and the loop ends,
  // setting searchRanOut, without an error.
  std::optional<platform::Millis> connectSearchLimit;
  std::atomic<bool> searchRanOut{false};
  // None: a device restarting during an update run is searched for until it is back. A front end
  // that must not wait for ever sets a bound before it starts the run: a search that still fails
  // this long after it began raises kRestartedDeviceMissing.
  std::optional<platform::Millis> rebootSearchLimit;
  // While a device rebooting during an update run is searched for: since when (clock time) it
  // has been away. Read by the window, which may let the user give up on it (cancelFlag).
  std::atomic<bool> deviceAway{false};
  std::atomic<platform::Millis> deviceAwaySince{0};
};

// The engine, created (together with a new MIDI port manager) on first use.
CUpdateEngine& GetUpdateEngine();
// Destroys the image table, the engine and the port manager; the window calls it after both
// workers have ended.
void DestroyUpdateEngine();
// Whether the engine exists now; asking does not create it.
bool UpdateEngineExists();

// Thread entry of the connect worker: runs Connect and, unless the window is closing, posts
// UM_CONNECT_RESULT. Returns 0.
uint32_t ConnectWorker(platform::WindowHandle window);
// Thread entry of the update worker: runs RunUpdate and posts UM_UPDATE_RESULT. Returns 0.
uint32_t UpdateWorker(platform::WindowHandle window);
// Thread entry of the check that follows a connection: runs IsUpToDate, whose mode queries may
// each wait 10 s for the device, and unless the window is closing posts UM_UP_TO_DATE_RESULT.
// Returns 0.
uint32_t UpToDateWorker(platform::WindowHandle window);

}  // namespace orsa
