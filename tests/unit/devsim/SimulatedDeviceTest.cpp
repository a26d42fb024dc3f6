// The device on the in-process MIDI bus, seen through the host's driver.

#include <gtest/gtest.h>

#include <mutex>

#include "devsim/SimulatedDevice.h"
#include "platform/Event.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/VirtualClock.h"

namespace orsa::devsim {
namespace {

using platform::midi::IMidiDriver;
using platform::midi::kMimLongData;
using platform::midi::kNoError;
using platform::midi::MidiHeader;
using platform::midi::MidiInHandle;
using platform::midi::MidiOutHandle;
using Bytes = std::vector<uint8_t>;

std::vector<std::wstring> InputNames(IMidiDriver& driver) {
  std::vector<std::wstring> names(driver.InputCount());
  for (uint32_t i = 0; i < names.size(); ++i) driver.InputName(i, names[i]);
  return names;
}

// One host connection to the first input and output port.
struct Host {
  explicit Host(IMidiDriver& d) : driver(d) {
    buffer.resize(1024);
    header = {buffer.data(), static_cast<uint32_t>(buffer.size()), 0, 0};
    EXPECT_EQ(driver.OpenInput(&in, 0, &OnInput, this), kNoError);
    EXPECT_EQ(driver.PrepareInputHeader(in, &header), kNoError);
    EXPECT_EQ(driver.AddInputBuffer(in, &header), kNoError);
    EXPECT_EQ(driver.StartInput(in), kNoError);
    EXPECT_EQ(driver.OpenOutput(&out, 0, &OnOutput, nullptr), kNoError);
  }
  ~Host() {
    driver.ResetInput(in);
    driver.UnprepareInputHeader(in, &header);
    driver.CloseInput(in);
    driver.ResetOutput(out);
    driver.CloseOutput(out);
  }
  void Send(Bytes message) {
    outgoing = std::move(message);
    outHeader = {outgoing.data(), static_cast<uint32_t>(outgoing.size()), 0, 0};
    driver.PrepareOutputHeader(out, &outHeader);
    EXPECT_EQ(driver.SendLong(out, &outHeader), kNoError);
  }
  static void OnOutput(MidiOutHandle, uint32_t, void*, uintptr_t, uintptr_t) {}
  static void OnInput(MidiInHandle, uint32_t message, void* self, uintptr_t p1, uintptr_t) {
    auto* host = static_cast<Host*>(self);
    if (message != kMimLongData) return;
    auto* h = reinterpret_cast<MidiHeader*>(p1);
    {
      std::lock_guard lock(host->mutex);
      host->received.emplace_back(h->data, h->data + h->bytesRecorded);
    }
    host->driver.AddInputBuffer(host->in, h);
    host->arrived.Set();
  }

  IMidiDriver& driver;
  MidiInHandle in = nullptr;
  MidiOutHandle out = nullptr;
  Bytes buffer, outgoing;
  MidiHeader header, outHeader;
  std::mutex mutex;
  std::vector<Bytes> received;
  platform::ManualResetEvent arrived;
};

const Bytes kHeartbeatRequest = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x01, 0x00, 0x00, 0xF7};
const Bytes kMainToUpdateMode = {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, 0x70, 0x00, 0x00, 0x01, 0xF7};

TEST(SimulatedDevice, AnswersOnTheBusAndItsPortsVanishWhileMainReboots) {
  platform::VirtualClock clock;
  platform::midi::VirtualBus bus(clock);
  auto driver = bus.CreateDriver();
  DeviceConfig config{.model = '1'};
  config.profile.rebootDuration = 3000;
  SimulatedDevice device(bus, config);
  EXPECT_TRUE(InputNames(*driver).empty());
  device.PowerOn();
  EXPECT_EQ(InputNames(*driver), std::vector<std::wstring>{L"ORSA70M/ORSA70MX"});

  {
    Host host(*driver);
    host.Send(kHeartbeatRequest);
    clock.RunDue();
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0],
              (Bytes{0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x31, 0x00, 0xF7}));
    host.Send(kMainToUpdateMode);
    clock.RunDue();
    EXPECT_TRUE(InputNames(*driver).empty());
  }
  clock.Advance(3000);
  EXPECT_EQ(InputNames(*driver), std::vector<std::wstring>{L"ORSA70M/ORSA70MX"});
  EXPECT_EQ(device->Mode(Component::Main), kModeUpdate);
  device.PowerOff();
  EXPECT_TRUE(InputNames(*driver).empty());
}

TEST(SimulatedDevice, RunsInRealTimeOnTheDispatcherThread) {
  platform::RealTimeDispatcher dispatcher;
  platform::midi::VirtualBus bus(dispatcher);
  auto driver = bus.CreateDriver();
  SimulatedDevice device(bus, {.profile = TimingProfile::Fast()});
  device.PowerOn();
  Host host(*driver);
  host.Send(kHeartbeatRequest);
  ASSERT_TRUE(host.arrived.WaitFor(5000));
  std::lock_guard lock(host.mutex);
  EXPECT_EQ(host.received[0][7], '2');
  EXPECT_EQ(device->GetTranscript().Size(), 2u);
}

}  // namespace
}  // namespace orsa::devsim
