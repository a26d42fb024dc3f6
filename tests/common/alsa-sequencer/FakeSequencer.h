#pragma once
// The tests' control of the fake ALSA sequencer: a shared library that defines libasound's
// sequencer calls (snd_seq_*) and is linked as the first library of a test program, so that
// RtMidi and our own backend talk to it in place of the kernel. It keeps the kernel's clients,
// ports and subscriptions in this process; the tests add the other programs' and the devices'
// clients, act as a device's MIDI line and ask what the code under test has made.
//
// MIDI coding stays libasound's own (snd_midi_event_*), on both sides: what a device sends is
// cut into events by a 256-byte coder, as the kernel's USB MIDI client does.
//
// Every call is safe from any thread.

#include <alsa/asoundlib.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orsa::testing::fakealsa {

struct Address {
  int client = 0;
  int port = 0;
  auto operator<=>(const Address&) const = default;
};

struct Subscription {
  Address sender;
  Address dest;
  auto operator<=>(const Subscription&) const = default;
};

struct PortSpec {
  int port = 0;
  std::string name;
  unsigned capability = 0;
  unsigned type = 0;
};

struct ClientSummary {
  int client = 0;
  std::string name;
  auto operator<=>(const ClientSummary&) const = default;
};

// A USB MIDI device's one port: both directions, open to anyone's subscription.
inline constexpr unsigned kUsbPortCapability =
    SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE |
    SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_DUPLEX;
inline constexpr unsigned kUsbPortType =
    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT;
inline constexpr int kMidiThroughClient = 14;
// The first client number of a sound card's sequencer client (card 1: 16 + 4 * 1).
inline constexpr int kFirstDeviceClient = 20;

// What one event brought to a device's port, as the device's MIDI line carries it. Runs on the
// fake's own delivery thread, never inside the sender's call.
using DeviceHandler = std::function<void(const std::vector<uint8_t>& bytes)>;

struct UsbDevice {
  std::string name;             // the client's; the port is "<name> MIDI 1"
  std::optional<int> client{};  // default: the next device number not yet given out
  DeviceHandler handler{};      // what the device receives; none: dropped
  bool writable = true;         // false: a port the host can only read
};

// A real-time byte (0xF8 clock, 0xFE active sensing) the device puts on its line after the
// first `after` bytes of what it sends.
struct RealTimeInsert {
  size_t after = 0;
  uint8_t byte = 0xFE;
};

// Back to a machine with the System client alone and nothing failing; clients this process has
// open stay (the code under test owns them). Waits for a device handler in progress, and drops
// what was still to be handed to one.
void Reset();

// Makes snd_seq_open fail with this negative error code (0: succeed) and create nothing: -ENOENT
// as on a machine without the sequencer, -EACCES for a user who may not open it.
void SetOpenError(int error);

void AddMidiThrough();
// A kernel client (pid -1) with these ports; false when the number is taken.
bool AddKernelClient(int client, const std::string& name, const std::vector<PortSpec>& ports);
// Returns the client number, or a negative error code.
int AddUsbDevice(UsbDevice device);
// A client of another program; returns its number (the lowest free from 128).
int AddUserClient(const std::string& name, int pid, const std::vector<PortSpec>& ports);
// The client vanishes with its ports and every subscription of theirs.
void RemoveClient(int client);
// A subscription made by `connector`, checked as the kernel checks it; 0 or a negative error code.
int Subscribe(int connector, Address sender, Address dest);

// The device puts `bytes` on its line: they reach the port's subscribers as the kernel's coder
// cuts them into events.
void EmitFromDevice(Address port, const std::vector<uint8_t>& bytes,
                    std::optional<RealTimeInsert> insert = std::nullopt);

// The clients this process has open, in number order.
std::vector<ClientSummary> ClientsOfThisProcess();
std::vector<Subscription> Subscriptions();

}  // namespace orsa::testing::fakealsa
