#pragma once
// A MIDI driver under the test's control: it records every call, answers with the results the test
// chooses, and lets the test play the driver's callback thread (short messages, filled receive
// buffers, send completions). Callbacks run on the test's own thread.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/midi/MidiDriver.h"

namespace orsa::test {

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
  MidiResult Record(const std::string& name);

  // Handles point at these; the port manager never looks inside.
  char inputPort_ = 0;
  char outputPort_ = 0;
  platform::midi::MidiInProc inputCallback_ = nullptr;
  void* inputInstance_ = nullptr;
  platform::midi::MidiOutProc outputCallback_ = nullptr;
  void* outputInstance_ = nullptr;
};

}  // namespace orsa::test
