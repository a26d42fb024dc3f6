#pragma once
// A MIDI driver under the test's control: it records every call, answers with the results the test
// chooses, and lets the test play the driver's callback thread (short messages, filled receive
// buffers, send completions). Callbacks run on the test's own thread.
//
// Its input holds on to queued headers as the multimedia system does: a reset returns them, while
// an unprepare of a queued header and a close with headers queued are refused (kStillPlaying), and
// a device still open cannot be opened again (kAllocated).

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/midi/MidiDriver.h"

namespace orsa::testing {

class ScriptedMidiDriver : public platform::midi::IMidiDriver {
 public:
  using MidiResult = platform::midi::MidiResult;
  using MidiHeader = platform::midi::MidiHeader;
  using MidiInHandle = platform::midi::MidiInHandle;
  using MidiOutHandle = platform::midi::MidiOutHandle;

  // Port names by device id; an id listed in failingNames answers its name query with an error.
  std::vector<std::wstring> inputNames;
  std::vector<std::wstring> outputNames;
  std::vector<uint32_t> failingNames;
  // Port identities by device id; a port without one is identified by its name.
  std::vector<platform::midi::PortIdentity> inputIdentities;
  std::vector<platform::midi::PortIdentity> outputIdentities;

  // Results by operation name ("OpenInput", "ResetInput", ...); missing ones succeed.
  std::map<std::string, MidiResult> results;
  // When set, a successful open hands back no handle.
  bool openWithoutHandle = false;
  // When set, StartInput delivers this System Exclusive message before it returns.
  std::vector<uint8_t> deliverOnStart;
  // When set, SendLong reports each message done before it returns.
  bool completeDuringSend = false;

  // Every call, in order, by operation name.
  std::vector<std::string> calls;
  // Input device ids open now.
  std::set<uint32_t> openInputs;
  // Output device ids opened, in order.
  std::vector<uint32_t> openedOutputs;
  // Headers queued for input and not yet returned.
  std::deque<MidiHeader*> queuedInput;
  // Every message sent, as the driver saw it at the moment of the send.
  std::vector<std::vector<uint8_t>> sent;
  // Headers sent and not yet completed.
  std::vector<MidiHeader*> pendingOutput;

  // Plays the callback thread.
  void DeliverShort(uint32_t packed);
  // Splits a System Exclusive message over the queued headers; returns the bytes lost because no
  // header was queued.
  size_t DeliverSysEx(const std::vector<uint8_t>& message);
  // Returns the oldest queued header holding the start of `message` and reports it broken off
  // (kMimLongError), as for a System Exclusive message damaged in transit.
  void DeliverBrokenSysEx(const std::vector<uint8_t>& message);
  // Returns the oldest queued header with no bytes recorded (as a reset does).
  void ReturnEmptyBuffer();
  void CompleteSend(MidiHeader* header);
  // Writes into every header still queued for input, as a driver that kept them would.
  void ScribbleOnQueuedInput();
  void FireInput(uint32_t message, uintptr_t param1);

  size_t CallCount(const std::string& name) const;

  uint32_t InputCount() override;
  MidiResult InputName(uint32_t id, std::wstring& name) override;
  uint32_t OutputCount() override;
  MidiResult OutputName(uint32_t id, std::wstring& name) override;
  MidiResult InputIdentity(uint32_t id, platform::midi::PortIdentity& identity) override;
  MidiResult OutputIdentity(uint32_t id, platform::midi::PortIdentity& identity) override;
  MidiResult OpenInput(MidiInHandle* port, uint32_t id, platform::midi::MidiInProc callback,
                       void* instance) override;
  MidiResult PrepareInputHeader(MidiInHandle port, MidiHeader* header) override;
  MidiResult UnprepareInputHeader(MidiInHandle port, MidiHeader* header) override;
  MidiResult AddInputBuffer(MidiInHandle port, MidiHeader* header) override;
  MidiResult StartInput(MidiInHandle port) override;
  MidiResult StopInput(MidiInHandle port) override;
  MidiResult ResetInput(MidiInHandle port) override;
  MidiResult CloseInput(MidiInHandle port) override;
  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, platform::midi::MidiOutProc callback,
                        void* instance) override;
  MidiResult PrepareOutputHeader(MidiOutHandle port, MidiHeader* header) override;
  MidiResult UnprepareOutputHeader(MidiOutHandle port, MidiHeader* header) override;
  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override;
  MidiResult ResetOutput(MidiOutHandle port) override;
  MidiResult CloseOutput(MidiOutHandle port) override;

 private:
  struct InputPort : platform::midi::MidiInPort {
    explicit InputPort(uint32_t deviceId) : id(deviceId) {}
    uint32_t id;
  };

  MidiResult Record(const std::string& name);
  // Fills the oldest queued header with `message` from `offset` on and reports it with `callback`.
  void ReturnFilledBuffer(const std::vector<uint8_t>& message, size_t offset, uint32_t callback);

  // Input handles point at these, one per device id, kept for the driver's lifetime; the output
  // handle points at outputPort_. The port manager never looks inside.
  std::map<uint32_t, InputPort> inputPorts_;
  InputPort* inputPort_ = nullptr;
  char outputPort_ = 0;
  platform::midi::MidiInProc inputCallback_ = nullptr;
  void* inputInstance_ = nullptr;
  platform::midi::MidiOutProc outputCallback_ = nullptr;
  void* outputInstance_ = nullptr;
};

}  // namespace orsa::testing
