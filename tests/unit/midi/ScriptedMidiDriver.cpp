#include "tests/unit/midi/ScriptedMidiDriver.h"

#include <algorithm>
#include <cstring>

namespace orsa::testing {

namespace pm = platform::midi;

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::Record(const std::string& name) {
  calls.push_back(name);
  auto it = results.find(name);
  return it == results.end() ? pm::kNoError : it->second;
}

size_t ScriptedMidiDriver::CallCount(const std::string& name) const {
  return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
}

void ScriptedMidiDriver::FireInput(uint32_t message, uintptr_t param1) {
  inputCallback_(inputPort_, message, inputInstance_, param1, 0);
}

void ScriptedMidiDriver::DeliverShort(uint32_t packed) {
  FireInput(pm::kMimData, packed);
}

size_t ScriptedMidiDriver::DeliverSysEx(const std::vector<uint8_t>& message) {
  size_t offset = 0;
  while (offset < message.size()) {
    if (queuedInput.empty()) {
      return message.size() - offset;
    }
    size_t piece = std::min<size_t>(queuedInput.front()->bufferLength, message.size() - offset);
    ReturnFilledBuffer(message, offset, pm::kMimLongData);
    offset += piece;
  }
  return 0;
}

void ScriptedMidiDriver::DeliverBrokenSysEx(const std::vector<uint8_t>& message) {
  ReturnFilledBuffer(message, 0, pm::kMimLongError);
}

void ScriptedMidiDriver::ReturnFilledBuffer(const std::vector<uint8_t>& message, size_t offset,
                                            uint32_t callback) {
  MidiHeader* header = queuedInput.front();
  queuedInput.pop_front();
  size_t piece = std::min<size_t>(header->bufferLength, message.size() - offset);
  std::memcpy(header->data, message.data() + offset, piece);
  header->bytesRecorded = static_cast<uint32_t>(piece);
  header->flags = (header->flags & ~pm::kHeaderInQueue) | pm::kHeaderDone;
  FireInput(callback, reinterpret_cast<uintptr_t>(header));
}

void ScriptedMidiDriver::ReturnEmptyBuffer() {
  MidiHeader* header = queuedInput.front();
  queuedInput.pop_front();
  header->bytesRecorded = 0;
  FireInput(pm::kMimLongData, reinterpret_cast<uintptr_t>(header));
}

void ScriptedMidiDriver::ScribbleOnQueuedInput() {
  for (MidiHeader* header : queuedInput) {
    std::memset(header->data, 0x55, header->bufferLength);
  }
}

void ScriptedMidiDriver::CompleteSend(MidiHeader* header) {
  pendingOutput.erase(std::remove(pendingOutput.begin(), pendingOutput.end(), header),
                      pendingOutput.end());
  outputCallback_(reinterpret_cast<MidiOutHandle>(&outputPort_), pm::kMomDone, outputInstance_,
                  reinterpret_cast<uintptr_t>(header), 0);
}

uint32_t ScriptedMidiDriver::InputCount() {
  return static_cast<uint32_t>(inputNames.size());
}

uint32_t ScriptedMidiDriver::OutputCount() {
  return static_cast<uint32_t>(outputNames.size());
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::InputName(uint32_t id, std::wstring& name) {
  if (std::count(failingNames.begin(), failingNames.end(), id) != 0) {
    return pm::kBadDeviceId;
  }
  name = inputNames.at(id);
  return pm::kNoError;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::OutputName(uint32_t id, std::wstring& name) {
  if (std::count(failingNames.begin(), failingNames.end(), id) != 0) {
    return pm::kBadDeviceId;
  }
  name = outputNames.at(id);
  return pm::kNoError;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::InputIdentity(
    uint32_t id, platform::midi::PortIdentity& identity) {
  if (id < inputIdentities.size()) {
    identity = inputIdentities[id];
    return pm::kNoError;
  }
  return IMidiDriver::InputIdentity(id, identity);
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::OutputIdentity(
    uint32_t id, platform::midi::PortIdentity& identity) {
  if (id < outputIdentities.size()) {
    identity = outputIdentities[id];
    return pm::kNoError;
  }
  return IMidiDriver::OutputIdentity(id, identity);
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::OpenInput(MidiInHandle* port, uint32_t id,
                                                             pm::MidiInProc callback,
                                                             void* instance) {
  MidiResult result = Record("OpenInput");
  if (result == pm::kNoError && openInputs.contains(id)) {
    return pm::kAllocated;
  }
  if (result == pm::kNoError && !openWithoutHandle) {
    inputPort_ = &inputPorts_.try_emplace(id, id).first->second;
    openInputs.insert(id);
    *port = inputPort_;
    inputCallback_ = callback;
    inputInstance_ = instance;
  }
  return result;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::PrepareInputHeader(MidiInHandle,
                                                                      MidiHeader* header) {
  MidiResult result = Record("PrepareInputHeader");
  if (result == pm::kNoError) {
    header->flags |= pm::kHeaderPrepared;
  }
  return result;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::UnprepareInputHeader(MidiInHandle,
                                                                        MidiHeader* header) {
  MidiResult result = Record("UnprepareInputHeader");
  if (result == pm::kNoError &&
      std::find(queuedInput.begin(), queuedInput.end(), header) != queuedInput.end()) {
    return pm::kStillPlaying;
  }
  if (result == pm::kNoError) {
    header->flags &= ~pm::kHeaderPrepared;
  }
  return result;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::AddInputBuffer(MidiInHandle,
                                                                  MidiHeader* header) {
  MidiResult result = Record("AddInputBuffer");
  if (result == pm::kNoError) {
    header->flags = (header->flags & ~pm::kHeaderDone) | pm::kHeaderInQueue;
    queuedInput.push_back(header);
  }
  return result;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::StartInput(MidiInHandle) {
  MidiResult result = Record("StartInput");
  if (result == pm::kNoError && !deliverOnStart.empty()) {
    DeliverSysEx(deliverOnStart);
  }
  return result;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::StopInput(MidiInHandle) {
  return Record("StopInput");
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::ResetInput(MidiInHandle) {
  MidiResult result = Record("ResetInput");
  while (result == pm::kNoError && !queuedInput.empty()) {
    ReturnEmptyBuffer();
  }
  return result;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::CloseInput(MidiInHandle port) {
  MidiResult result = Record("CloseInput");
  if (result == pm::kNoError && !queuedInput.empty()) {
    return pm::kStillPlaying;
  }
  if (result == pm::kNoError) {
    openInputs.erase(static_cast<InputPort*>(port)->id);
  }
  return result;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::OpenOutput(MidiOutHandle* port, uint32_t id,
                                                              pm::MidiOutProc callback,
                                                              void* instance) {
  MidiResult result = Record("OpenOutput");
  if (result == pm::kNoError) openedOutputs.push_back(id);
  if (result == pm::kNoError && !openWithoutHandle) {
    *port = reinterpret_cast<MidiOutHandle>(&outputPort_);
    outputCallback_ = callback;
    outputInstance_ = instance;
  }
  return result;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::PrepareOutputHeader(MidiOutHandle, MidiHeader*) {
  return Record("PrepareOutputHeader");
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::UnprepareOutputHeader(MidiOutHandle,
                                                                         MidiHeader*) {
  return Record("UnprepareOutputHeader");
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::SendLong(MidiOutHandle, MidiHeader* header) {
  MidiResult result = Record("SendLong");
  sent.emplace_back(header->data, header->data + header->bufferLength);
  pendingOutput.push_back(header);
  if (completeDuringSend) {
    CompleteSend(header);
  }
  return result;
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::ResetOutput(MidiOutHandle) {
  return Record("ResetOutput");
}

ScriptedMidiDriver::MidiResult ScriptedMidiDriver::CloseOutput(MidiOutHandle) {
  return Record("CloseOutput");
}

}  // namespace orsa::testing
