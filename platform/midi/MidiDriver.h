#pragma once
// The MIDI driver interface: the small set of operations the port manager relies on, in the shape
// of the multimedia MIDI calls (device ids, callback functions with instance data, caller-owned
// headers for System Exclusive buffers). Each backend lives in its own folder beside this file.
//
// Threads: every call is made on the caller's thread (the engine's worker). The input and output
// callbacks run on the backend's own callback thread (or, on the virtual bus driven by the virtual
// clock, on the thread that is waiting on that clock). Callbacks must stay short.

#include <cstdint>
#include <memory>
#include <string>

namespace orsa::platform::midi {

// Result codes, numbered as the multimedia MIDI calls number them.
using MidiResult = uint32_t;
inline constexpr MidiResult kNoError = 0;
inline constexpr MidiResult kError = 1;  // unspecified error
inline constexpr MidiResult kBadDeviceId = 2;
inline constexpr MidiResult kNotEnabled = 3;
inline constexpr MidiResult kAllocated = 4;  // device already open
inline constexpr MidiResult kInvalidHandle = 5;
inline constexpr MidiResult kNoDriver = 6;  // the device has gone away
inline constexpr MidiResult kNoMemory = 7;
inline constexpr MidiResult kInvalidParameter = 11;
inline constexpr MidiResult kUnprepared = 64;    // header not prepared
inline constexpr MidiResult kStillPlaying = 65;  // header still queued
inline constexpr MidiResult kNotReady = 67;

// Header of one System Exclusive buffer; owned by the caller, lent to the driver between
// prepare/add (or send) and its return.
struct MidiHeader {
  uint8_t* data = nullptr;
  uint32_t bufferLength = 0;
  uint32_t bytesRecorded = 0;
  uint32_t flags = 0;
};
inline constexpr uint32_t kHeaderDone = 0x1;
inline constexpr uint32_t kHeaderPrepared = 0x2;
inline constexpr uint32_t kHeaderInQueue = 0x4;

// Input callback messages.
inline constexpr uint32_t kMimOpen = 0x3C1;
inline constexpr uint32_t kMimClose = 0x3C2;
// param1: packed short message (status in the low byte), param2: timestamp.
inline constexpr uint32_t kMimData = 0x3C3;
// param1: the returned MidiHeader*, param2: timestamp.
inline constexpr uint32_t kMimLongData = 0x3C4;
inline constexpr uint32_t kMimError = 0x3C5;
inline constexpr uint32_t kMimLongError = 0x3C6;
inline constexpr uint32_t kMimMoreData = 0x3CC;

// Output callback messages.
inline constexpr uint32_t kMomOpen = 0x3C7;
inline constexpr uint32_t kMomClose = 0x3C8;
// param1: the MidiHeader* that has been sent.
inline constexpr uint32_t kMomDone = 0x3C9;

// Bases of each backend's own port objects. A driver is handed back only the handles it made, so
// it may cast them to its own type.
struct MidiInPort {
  virtual ~MidiInPort() = default;
};
struct MidiOutPort {
  virtual ~MidiOutPort() = default;
};
using MidiInHandle = MidiInPort*;
using MidiOutHandle = MidiOutPort*;

using MidiInProc = void (*)(MidiInHandle port, uint32_t message, void* instance, uintptr_t param1,
                            uintptr_t param2);
using MidiOutProc = void (*)(MidiOutHandle port, uint32_t message, void* instance, uintptr_t param1,
                             uintptr_t param2);

// Who a port is in the MIDI system's own terms: its full name there, and the unit it belongs to.
// `unit` is equal for the input and the output of one unit and differs between units wherever the
// system can tell them apart.
struct PortIdentity {
  std::wstring fullName;
  std::wstring unit;
};

class IMidiDriver {
 public:
  virtual ~IMidiDriver() = default;

  // Ports are numbered 0..count-1 at the moment of the call. A name query that fails returns a
  // non-zero result and leaves `name` empty. Input and output of one device report equal names.
  virtual uint32_t InputCount() = 0;
  virtual MidiResult InputName(uint32_t id, std::wstring& name) = 0;
  virtual uint32_t OutputCount() = 0;
  virtual MidiResult OutputName(uint32_t id, std::wstring& name) = 0;
  // The port's identity in the last listing; a system that tells no more than the name gives the
  // reported name for both fields.
  virtual MidiResult InputIdentity(uint32_t id, PortIdentity& identity) {
    const MidiResult result = InputName(id, identity.fullName);
    identity.unit = identity.fullName;
    return result;
  }
  virtual MidiResult OutputIdentity(uint32_t id, PortIdentity& identity) {
    const MidiResult result = OutputName(id, identity.fullName);
    identity.unit = identity.fullName;
    return result;
  }

  // Input. Nothing is delivered before Start. A System Exclusive message is delivered through
  // the queued headers, in pieces of at most a header's length; one arriving while no header is
  // queued is lost. Reset returns every queued header (kMimLongData, bytesRecorded possibly 0).
  virtual MidiResult OpenInput(MidiInHandle* port, uint32_t id, MidiInProc callback,
                               void* instance) = 0;
  virtual MidiResult PrepareInputHeader(MidiInHandle port, MidiHeader* header) = 0;
  virtual MidiResult UnprepareInputHeader(MidiInHandle port, MidiHeader* header) = 0;
  virtual MidiResult AddInputBuffer(MidiInHandle port, MidiHeader* header) = 0;
  virtual MidiResult StartInput(MidiInHandle port) = 0;
  virtual MidiResult StopInput(MidiInHandle port) = 0;
  virtual MidiResult ResetInput(MidiInHandle port) = 0;
  virtual MidiResult CloseInput(MidiInHandle port) = 0;

  // Output. SendLong queues one complete System Exclusive message (F0..F7) and returns at once;
  // kMomDone with the header follows once it has gone out. Reset aborts what is queued, marking
  // the headers done, without further callbacks being required.
  virtual MidiResult OpenOutput(MidiOutHandle* port, uint32_t id, MidiOutProc callback,
                                void* instance) = 0;
  virtual MidiResult PrepareOutputHeader(MidiOutHandle port, MidiHeader* header) = 0;
  virtual MidiResult UnprepareOutputHeader(MidiOutHandle port, MidiHeader* header) = 0;
  virtual MidiResult SendLong(MidiOutHandle port, MidiHeader* header) = 0;
  virtual MidiResult ResetOutput(MidiOutHandle port) = 0;
  virtual MidiResult CloseOutput(MidiOutHandle port) = 0;

  // For a process about to end: closes this driver's connections to the MIDI system at once,
  // from any thread, without waiting for calls in progress on other threads; every later call
  // fails. It may itself block inside the MIDI system (a stalled server), so a caller that must
  // not hang runs it with a deadline of its own.
  virtual void CloseForExit() {}
};

// The driver in force for the whole process. The default is chosen at first use by
// SelectDefaultDriver (the platform's real MIDI backend); tests and the simulator install others.
IMidiDriver& Driver();
void SetDriver(std::shared_ptr<IMidiDriver> driver);
std::shared_ptr<IMidiDriver> CurrentDriver();

}  // namespace orsa::platform::midi
