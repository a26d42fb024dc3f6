#include <windows.h>
// The multimedia declarations need windows.h first.
#include <gtest/gtest.h>
#include <mmsystem.h>

#include <string>
#include <vector>

#include "midi/DeviceDiscovery.h"
#include "midi/ErrorCodes.h"
#include "midi/MidiPortManager.h"
#include "platform/GenericException.h"
#include "platform/midi/DefaultDriver.h"
#include "platform/midi/MidiDriver.h"

namespace orsa {
namespace {

using namespace platform::midi;

class WinMmDriver : public ::testing::Test {
 protected:
  void SetUp() override { SetDriver(CreateDefaultDriver()); }
  void TearDown() override { SetDriver(nullptr); }
};

TEST_F(WinMmDriver, CountsAreTheSystemsDevices) {
  EXPECT_EQ(Driver().InputCount(), ::midiInGetNumDevs());
  EXPECT_EQ(Driver().OutputCount(), ::midiOutGetNumDevs());
}

// Ids past the last device: the system's own results, and nothing half-open left behind.
TEST_F(WinMmDriver, IdsPastTheLastDeviceFailWithTheSystemsResult) {
  std::wstring name = L"stale";
  EXPECT_EQ(Driver().InputName(Driver().InputCount(), name), kBadDeviceId);
  EXPECT_TRUE(name.empty());
  name = L"stale";
  EXPECT_EQ(Driver().OutputName(Driver().OutputCount(), name), kBadDeviceId);
  EXPECT_TRUE(name.empty());

  MidiInHandle in = reinterpret_cast<MidiInHandle>(1);
  EXPECT_NE(Driver().OpenInput(&in, Driver().InputCount() + 7, nullptr, nullptr), kNoError);
  EXPECT_EQ(in, nullptr);
  MidiOutHandle out = reinterpret_cast<MidiOutHandle>(1);
  EXPECT_NE(Driver().OpenOutput(&out, Driver().OutputCount() + 7, nullptr, nullptr), kNoError);
  EXPECT_EQ(out, nullptr);
}

TEST_F(WinMmDriver, CallsWithoutAPortReportAnInvalidHandle) {
  MidiHeader header;
  EXPECT_EQ(Driver().PrepareInputHeader(nullptr, &header), kInvalidHandle);
  EXPECT_EQ(Driver().AddInputBuffer(nullptr, &header), kInvalidHandle);
  EXPECT_EQ(Driver().StartInput(nullptr), kInvalidHandle);
  EXPECT_EQ(Driver().ResetInput(nullptr), kInvalidHandle);
  EXPECT_EQ(Driver().CloseInput(nullptr), kInvalidHandle);
  EXPECT_EQ(Driver().SendLong(nullptr, &header), kInvalidHandle);
  EXPECT_EQ(Driver().ResetOutput(nullptr), kInvalidHandle);
  EXPECT_EQ(Driver().CloseOutput(nullptr), kInvalidHandle);
}

// Through the port manager: one name per device id, and opening a device that is not there
// raises the open error with the system's result as detail.
TEST_F(WinMmDriver, PortManagerListsEveryDeviceAndRefusesMissingOnes) {
  CMidiPortManager manager;
  std::vector<std::wstring> inputs, outputs;
  manager.EnumerateInputNames(inputs);
  manager.EnumerateOutputNames(outputs);
  EXPECT_EQ(inputs.size(), ::midiInGetNumDevs());
  EXPECT_EQ(outputs.size(), ::midiOutGetNumDevs());

  try {
    manager.OpenOutputPort(::midiOutGetNumDevs());
    FAIL() << "a missing device was opened";
  } catch (const CGenericException& e) {
    EXPECT_EQ(e.Code(), error::kMidiOpen);
    EXPECT_EQ(e.Detail(), static_cast<int32_t>(kBadDeviceId));
  }
  EXPECT_FALSE(manager.OutputOpen());
  const uint8_t message[] = {0xF0, 0xF7};
  EXPECT_EQ(manager.SendLongMessage(message, sizeof message), 0u);
}

// Where the device is not attached (always so under Wine), the search finds nothing, leaves both
// ports closed and may simply be repeated.
TEST_F(WinMmDriver, SearchWithoutTheDeviceFindsNothingAndCanRepeat) {
  for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(FindAndOpenDevice(nullptr, nullptr));
  CloseDevicePorts();
}

}  // namespace
}  // namespace orsa
