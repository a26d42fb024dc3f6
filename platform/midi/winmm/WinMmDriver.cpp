#include "platform/midi/winmm/WinMmDriver.h"

#include <windows.h>
// The multimedia declarations need windows.h first.
#include <mmsystem.h>

#include <memory>

#include "platform/midi/winmm/InputPort.h"
#include "platform/midi/winmm/LivePorts.h"
#include "platform/midi/winmm/SystemHeaders.h"

namespace orsa::platform::midi {
namespace {

using winmm::CopyState;
using winmm::LivePorts;
using winmm::SystemHeaders;

// The system's result codes are the driver interface's own (both number them as MMRESULT).
static_assert(kBadDeviceId == MMSYSERR_BADDEVICEID && kInvalidHandle == MMSYSERR_INVALHANDLE &&
              kUnprepared == MIDIERR_UNPREPARED && kStillPlaying == MIDIERR_STILLPLAYING);
static_assert(kMimData == MIM_DATA && kMimLongData == MIM_LONGDATA &&
              kMimLongError == MIM_LONGERROR && kMomDone == MOM_DONE);

struct OutPort final : MidiOutPort {
  HMIDIOUT handle = nullptr;
  MidiOutProc callback = nullptr;
  void* instance = nullptr;
  uintptr_t key = 0;
  SystemHeaders headers;
};

LivePorts<OutPort>& LiveOutputs() {
  static auto* ports = new LivePorts<OutPort>;
  return *ports;
}

void CALLBACK OutputCallback(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                             DWORD_PTR param2) {
  const std::shared_ptr<OutPort> port = LiveOutputs().Find(instance);
  if (port == nullptr) return;
  if (message == MOM_DONE)
    param1 = reinterpret_cast<DWORD_PTR>(SystemHeaders::Report(reinterpret_cast<MIDIHDR*>(param1)));
  if (port->callback != nullptr)
    port->callback(port.get(), message, port->instance, param1, param2);
}

// Prepares `header` with the system once; preparing it again changes nothing, as with the
// system's own headers.
template <typename Port, typename Prepare>
MidiResult PrepareHeader(Port* port, MidiHeader* header, Prepare prepare) {
  if (port == nullptr) return kInvalidHandle;
  if (header == nullptr || header->data == nullptr) return kInvalidParameter;
  if (MIDIHDR* system = port->headers.Find(header)) {
    header->flags |= kHeaderPrepared;
    return kNoError;
  }
  std::unique_ptr<MIDIHDR> system = SystemHeaders::Make(header);
  MMRESULT result = prepare(port->handle, system.get(), sizeof(MIDIHDR));
  if (result != MMSYSERR_NOERROR) return result;
  CopyState(*system, *header);
  port->headers.Insert(header, std::move(system));
  return kNoError;
}

// Takes a header back; one that was never prepared needs nothing, as with the system's headers.
template <typename Port, typename Unprepare>
MidiResult UnprepareHeader(Port* port, MidiHeader* header, Unprepare unprepare) {
  if (port == nullptr) return kInvalidHandle;
  if (header == nullptr) return kInvalidParameter;
  MIDIHDR* system = port->headers.Find(header);
  if (system == nullptr) return kNoError;
  MMRESULT result = unprepare(port->handle, system, sizeof(MIDIHDR));
  CopyState(*system, *header);
  if (result == MMSYSERR_NOERROR) port->headers.Erase(header);
  return result;
}

// Hands a prepared header to the system. The caller's header is marked queued before the call:
// once queued, the system's thread may report it done at any moment.
template <typename Port, typename Queue>
MidiResult QueueHeader(Port* port, MidiHeader* header, Queue queue) {
  if (port == nullptr) return kInvalidHandle;
  if (header == nullptr) return kInvalidParameter;
  MIDIHDR* system = port->headers.Find(header);
  if (system == nullptr) return kUnprepared;
  system->dwBufferLength = header->bufferLength;
  system->dwBytesRecorded = 0;
  system->dwFlags &= ~MHDR_DONE;
  header->bytesRecorded = 0;
  header->flags = kHeaderPrepared | kHeaderInQueue;
  MMRESULT result = queue(port->handle, system, sizeof(MIDIHDR));
  if (result != MMSYSERR_NOERROR) CopyState(*system, *header);
  return result;
}

// Opens an output with the system callback, handing it the new port's key. The key is known
// before the open: the system reports the open through the callback.
MidiResult OpenOutputPort(MidiOutHandle* handle, uint32_t id, MidiOutProc callback,
                          void* instance) {
  *handle = nullptr;
  auto port = std::make_shared<OutPort>();
  port->callback = callback;
  port->instance = instance;
  const uintptr_t key = LiveOutputs().Add(port);
  MMRESULT result = ::midiOutOpen(&port->handle, id, reinterpret_cast<DWORD_PTR>(&OutputCallback),
                                  key, CALLBACK_FUNCTION);
  if (result != MMSYSERR_NOERROR) {
    LiveOutputs().Remove(key);
    return result;
  }
  *handle = port.get();
  return kNoError;
}

// The port object goes once the system has closed the device; a device that refuses to close
// may still call back with it.
MidiResult CloseOutputPort(OutPort* port) {
  if (port == nullptr) return kInvalidHandle;
  MMRESULT result = ::midiOutClose(port->handle);
  if (result == MMSYSERR_NOERROR) LiveOutputs().Remove(port->key);
  return result;
}

class WinMmDriver final : public IMidiDriver {
 public:
  uint32_t InputCount() override { return ::midiInGetNumDevs(); }

  MidiResult InputName(uint32_t id, std::wstring& name) override {
    MIDIINCAPSW caps{};
    MMRESULT result = ::midiInGetDevCapsW(id, &caps, sizeof caps);
    name = result == MMSYSERR_NOERROR ? Name(caps.szPname) : std::wstring();
    return result;
  }

  uint32_t OutputCount() override { return ::midiOutGetNumDevs(); }

  MidiResult OutputName(uint32_t id, std::wstring& name) override {
    MIDIOUTCAPSW caps{};
    MMRESULT result = ::midiOutGetDevCapsW(id, &caps, sizeof caps);
    name = result == MMSYSERR_NOERROR ? Name(caps.szPname) : std::wstring();
    return result;
  }

  MidiResult OpenInput(MidiInHandle* port, uint32_t id, MidiInProc callback,
                       void* instance) override {
    return winmm::OpenInputPort(port, id, callback, instance);
  }
  MidiResult PrepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    return winmm::PrepareInputBuffer(port, header);
  }
  MidiResult UnprepareInputHeader(MidiInHandle port, MidiHeader* header) override {
    return winmm::UnprepareInputBuffer(port, header);
  }
  MidiResult AddInputBuffer(MidiInHandle port, MidiHeader* header) override {
    return winmm::AddInputBuffer(port, header);
  }
  MidiResult StartInput(MidiInHandle port) override { return winmm::StartInputPort(port); }
  MidiResult StopInput(MidiInHandle port) override { return winmm::StopInputPort(port); }
  MidiResult ResetInput(MidiInHandle port) override { return winmm::ResetInputPort(port); }
  MidiResult CloseInput(MidiInHandle port) override { return winmm::CloseInputPort(port); }

  MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, MidiOutProc callback,
                        void* instance) override {
    return OpenOutputPort(port, id, callback, instance);
  }

  MidiResult PrepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    return PrepareHeader(Out(port), header, ::midiOutPrepareHeader);
  }
  MidiResult UnprepareOutputHeader(MidiOutHandle port, MidiHeader* header) override {
    return UnprepareHeader(Out(port), header, ::midiOutUnprepareHeader);
  }
  MidiResult SendLong(MidiOutHandle port, MidiHeader* header) override {
    return QueueHeader(Out(port), header, ::midiOutLongMsg);
  }
  MidiResult ResetOutput(MidiOutHandle port) override {
    return port != nullptr ? ::midiOutReset(Out(port)->handle) : kInvalidHandle;
  }
  MidiResult CloseOutput(MidiOutHandle port) override { return CloseOutputPort(Out(port)); }

 private:
  static OutPort* Out(MidiOutHandle port) { return static_cast<OutPort*>(port); }

  // szPname holds at most 31 characters and a NUL; a name that fills it is taken whole.
  template <size_t N>
  static std::wstring Name(const WCHAR (&name)[N]) {
    size_t length = 0;
    while (length < N && name[length] != 0) ++length;
    return std::wstring(name, length);
  }
};

}  // namespace

std::shared_ptr<IMidiDriver> CreateWinMmDriver() {
  return std::make_shared<WinMmDriver>();
}

}  // namespace orsa::platform::midi
