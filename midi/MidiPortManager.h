#pragma once
// The updater's only access to MIDI: lists ports by name, opens one input and one output, receives
// System Exclusive messages through one reusable 512-byte buffer and hands each to the input
// handler on the driver's callback thread, and sends complete messages without waiting, keeping
// each alive until the driver reports it sent. One process-wide instance.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/midi/MidiDriver.h"

namespace orsa {

// Called on the driver's callback thread for each message received while the input runs; the
// bytes are valid only during the call.
using InputHandler = void (*)(void* context, const uint8_t* bytes, uint32_t length);

// One port as listed: its name under the "-1" rule, and the MIDI system's own identity of it.
struct ListedMidiPort {
  std::wstring name;
  platform::midi::PortIdentity identity;
};

class CMidiPortManager {
 public:
  static constexpr uint32_t kReceiveBufferSize = 512;

  CMidiPortManager();
  ~CMidiPortManager();
  CMidiPortManager(const CMidiPortManager&) = delete;
  CMidiPortManager& operator=(const CMidiPortManager&) = delete;

  // One entry per device id, in id order, appended to `names`; see the "-1" rule in the source.
  void EnumerateInputNames(std::vector<std::wstring>& names);
  void EnumerateOutputNames(std::vector<std::wstring>& names);
  // The same listing with each port's identity, from one listing of the driver, so that names and
  // identities describe the same ports.
  void EnumerateInputPorts(std::vector<ListedMidiPort>& ports);
  void EnumerateOutputPorts(std::vector<ListedMidiPort>& ports);

  // Opens the input (closing any open one first) without starting reception; returns the
  // driver's result.
  uint32_t OpenInput(uint32_t deviceId, InputHandler handler, void* context);
  // Opens the input and starts reception; throws error 1000 with the driver's result as detail
  // (5 when no handle came back). The engine's StartInputPort calls this with itself as context.
  void StartInputPort(uint32_t deviceId, InputHandler handler, void* context);
  // Returns the driver's result of closing, 0 when nothing was open.
  uint32_t CloseInput();

  // Opens the output (closing any open one first); throws error 1000 on failure.
  void OpenOutputPort(uint32_t deviceId);
  // Copies and queues one message; 0 (and nothing sent) when no output is open.
  uint32_t SendLongMessage(const uint8_t* bytes, uint32_t length);
  uint32_t ResetOutput();
  void CloseOutput();

  bool InputRunning();
  bool OutputOpen();
  // Messages handed to the driver and not yet reported sent.
  size_t MessagesInFlight();
  // Receive buffers that the driver did not hand back when their input closed; they stay
  // allocated until the manager is destroyed.
  size_t RetiredReceiveBuffers();

 private:
  struct PortHandles;

  static void InputCallback(platform::midi::MidiInHandle port, uint32_t message, void* instance,
                            uintptr_t param1, uintptr_t param2);
  static void OutputCallback(platform::midi::MidiOutHandle port, uint32_t message, void* instance,
                             uintptr_t param1, uintptr_t param2);
  static std::wstring ListedPortName(const std::wstring& reported);
  void HandleInput(uint32_t message, uintptr_t param1);
  // Hands one input callback to the handler under the lock; true if the handler was called.
  bool DeliverInput(uint32_t message, uintptr_t param1);
  // Hands the receive buffer back to the driver; called under the lock while the input runs.
  void QueueReceiveBufferAgain();
  void HandleOutput(uint32_t message, uintptr_t param1);

  std::unique_ptr<PortHandles> handles_;
  InputHandler inputHandler_ = nullptr;
  void* handlerContext_ = nullptr;
  bool inputRunning_ = false;
  bool outputOpen_ = false;
};

// Destroys any existing instance and makes a new one.
void CreateMidiPortManager();
// The instance, made on first use.
CMidiPortManager& MidiPortManager();
// Destroys the instance (closing its ports); the next use makes a new one.
void DestroyMidiPortManager();

}  // namespace orsa
