/*
 * Hands the tests' control calls to the process's one SequencerCore, the same object that answers
 * the snd_seq_* calls, so what a test sets up here is what the code under test then finds. Nothing
 * is stored on this side, and the core takes its own lock inside the calls.
 */
#include "tests/common/alsa-sequencer/FakeSequencer.h"
#include "tests/common/alsa-sequencer/SequencerCore.h"

namespace orsa::testing::fakealsa {
namespace {

SequencerCore& Core() {
  return SequencerCore::Instance();
}

// Reading and writing each need their SUBS bit too, or the core refuses a subscription made by
// another client.
constexpr unsigned kThroughCapability = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                        SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned kThroughType =
    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE | SND_SEQ_PORT_TYPE_PORT;
// The core takes a negative pid as the mark of a kernel client.
constexpr int kKernelPid = -1;

}  // namespace

void Reset() {
  Core().Reset();
}

void SetOpenError(int error) {
  Core().SetOpenError(error);
}

void AddMidiThrough() {
  AddKernelClient(kMidiThroughClient, "Midi Through",
                  {{0, "Midi Through Port-0", kThroughCapability, kThroughType}});
}

// Numbers outside 0 to 191 also give false.
bool AddKernelClient(int client, const std::string& name, const std::vector<PortSpec>& ports) {
  return Core().AddClient(client, name, kKernelPid, ports);
}

int AddUsbDevice(UsbDevice device) {
  return Core().AddUsbDevice(std::move(device));
}

int AddUserClient(const std::string& name, int pid, const std::vector<PortSpec>& ports) {
  return Core().AddUserClient(name, pid, ports);
}

// Leaves a client alone that this process opened itself.
void RemoveClient(int client) {
  Core().RemoveClient(client);
}

int Subscribe(int connector, Address sender, Address dest) {
  return Core().Subscribe(connector, sender, dest);
}

void EmitFromDevice(Address port, const std::vector<uint8_t>& bytes,
                    std::optional<RealTimeInsert> insert) {
  Core().EmitFromDevice(port, bytes, insert);
}

std::vector<ClientSummary> ClientsOfThisProcess() {
  return Core().ClientsOfThisProcess();
}

std::vector<Subscription> Subscriptions() {
  return Core().Subscriptions();
}

}  // namespace orsa::testing::fakealsa
