// Discovery over the ALSA backend: what is listed among other programs' and devices' clients,
// which pair is opened (the subscriptions the backend makes), and what opening and closing leave.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/alsa/AlsaBackendFixture.h"

namespace orsa::testing {
namespace {

using fakealsa::Address;
using fakealsa::PortSpec;
using fakealsa::Subscription;
using ::testing::Field;
using ::testing::UnorderedElementsAre;

const std::wstring kDevicePort = L"ORSA70M/ORSA70MX MIDI 1";
const std::wstring kThroughPort = L"Midi Through Port-0";
constexpr int kOtherPid = 1018;
constexpr unsigned kPlainReadWrite = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE;
constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned kApplication = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;

// A sequencer client of this very process, open for the test's length.
class OwnClient {
 public:
  OwnClient(const char* name, const char* portName) {
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return;
    snd_seq_set_client_name(seq_, name);
    snd_seq_create_simple_port(seq_, portName, kReadable | kWritable, kApplication);
  }
  ~OwnClient() {
    if (seq_ != nullptr) snd_seq_close(seq_);
  }
  OwnClient(const OwnClient&) = delete;
  OwnClient& operator=(const OwnClient&) = delete;

 private:
  snd_seq_t* seq_ = nullptr;
};

using Keep = std::vector<std::unique_ptr<OwnClient>>;

// The port the updater should read from and the one it should write to.
struct Pair {
  Address input;
  Address output;
};

struct PairCase {
  const char* label;
  std::function<Pair(Keep&)> setUp;
  std::vector<std::wstring> listed;  // inputs and outputs alike, in order
};

void PrintTo(const PairCase& c, std::ostream* os) {
  *os << c.label;
}

Pair Device(int client) {
  return {{client, 0}, {client, 0}};
}

// PipeWire's two clients as it makes them: ports that allow no subscription by others, and the
// system's announcements subscribed.
void AddPipeWire() {
  const int system = fakealsa::AddUserClient("PipeWire-System", kOtherPid,
                                             {{0, "input", kPlainReadWrite, kApplication}});
  fakealsa::AddUserClient("PipeWire-RT-Event", kOtherPid,
                          {{0, "input", kPlainReadWrite, kApplication}});
  fakealsa::Subscribe(system, {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE}, {system, 0});
  fakealsa::Subscribe(system, {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_TIMER}, {system, 0});
}

class DevicePairTest : public AlsaBackendFixture, public ::testing::WithParamInterface<PairCase> {};

TEST_P(DevicePairTest, ListsOtherClientsPortsAndOpensThePairOfOneUnit) {
  Keep keep;
  const Pair expected = GetParam().setUp(keep);
  ASSERT_TRUE(OpenDevice());

  EXPECT_THAT(OwnSubscriptions(),
              UnorderedElementsAre(Field(&Subscription::sender, expected.input),
                                   Field(&Subscription::dest, expected.output)));

  // Listed again while the updater's own ports are open: still only the others'.
  std::vector<std::wstring> inputs;
  std::vector<std::wstring> outputs;
  MidiPortManager().EnumerateInputNames(inputs);
  MidiPortManager().EnumerateOutputNames(outputs);
  EXPECT_EQ(inputs, GetParam().listed);
  EXPECT_EQ(outputs, GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DevicePairTest,
    ::testing::Values(
        PairCase{"DeviceAlone",
                 [](Keep&) { return Device(fakealsa::AddUsbDevice({.name = kDeviceName})); },
                 {kDevicePort}},
        PairCase{"WithMidiThrough",
                 [](Keep&) {
                   fakealsa::AddMidiThrough();
                   return Device(fakealsa::AddUsbDevice({.name = kDeviceName}));
                 },
                 {kThroughPort, kDevicePort}},
        PairCase{"WithPipeWire",
                 [](Keep&) {
                   fakealsa::AddMidiThrough();
                   AddPipeWire();
                   return Device(fakealsa::AddUsbDevice({.name = kDeviceName}));
                 },
                 {kThroughPort, kDevicePort}},
        PairCase{"TwoUnitsTheLowerClientWins",
                 [](Keep&) {
                   fakealsa::AddUsbDevice({.name = kDeviceName, .client = 24});
                   return Device(fakealsa::AddUsbDevice({.name = kDeviceName, .client = 20}));
                 },
                 {kDevicePort, kDevicePort}},
        // A port of the updater's own process, named like the device and ahead of it in the
        // sequencer's order, and the simulator on ALSA in another process (RtMidi virtual ports
        // of two clients, named alike).
        PairCase{"OwnPortsAreNeverListedNorOpened",
                 [](Keep& keep) {
                   keep.push_back(std::make_unique<OwnClient>(kDeviceName, kDeviceName));
                   const int reads = fakealsa::AddUserClient(
                       kDeviceName, kOtherPid, {{0, kDeviceName, kReadable, kApplication}});
                   const int writes = fakealsa::AddUserClient(
                       kDeviceName, kOtherPid, {{0, kDeviceName, kWritable, kApplication}});
                   return Pair{{reads, 0}, {writes, 0}};
                 },
                 {L"ORSA70M/ORSA70MX"}}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.label; });

using OpenCloseTest = AlsaBackendFixture;

TEST_F(OpenCloseTest, FiftyOpeningsLeaveOnlyTheListingClientAndNothingOnceTheDriverGoes) {
  AddDevice();
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(OpenDevice()) << i;
    ASSERT_EQ(OwnSubscriptions().size(), 2u) << i;
    CloseDevicePorts();
  }
  EXPECT_EQ(OwnClientNames(), std::vector<std::string>{"orsa-updater-list"});
  EXPECT_TRUE(fakealsa::Subscriptions().empty());

  ReleaseDriver();
  EXPECT_TRUE(fakealsa::ClientsOfThisProcess().empty());
}

}  // namespace
}  // namespace orsa::testing
