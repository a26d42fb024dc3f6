#pragma once
// The RtMidi backend on the fake ALSA sequencer as the process's MIDI driver, with a fresh port
// manager; the fake starts each test with the System client alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "midi/DeviceDiscovery.h"
#include "midi/MidiPortManager.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/rtmidi/RtMidiDriver.h"
#include "tests/common/alsa-sequencer/FakeSequencer.h"
#include "tests/e2e/alsa/Arrivals.h"

namespace orsa::testing::fakealsa {

inline void PrintTo(const Address& address, std::ostream* os) {
  *os << address.client << ":" << address.port;
}
inline void PrintTo(const Subscription& s, std::ostream* os) {
  PrintTo(s.sender, os);
  *os << " -> ";
  PrintTo(s.dest, os);
}

}  // namespace orsa::testing::fakealsa

namespace orsa::testing {

inline constexpr char kDeviceName[] = "ORSA70M/ORSA70MX";

// A System Exclusive message of `length` bytes (at least 2), its data bytes counting up from
// `first`.
inline std::vector<uint8_t> SysEx(size_t length, uint8_t first = 0) {
  std::vector<uint8_t> message(length, 0);
  message.front() = 0xF0;
  for (size_t i = 1; i + 1 < length; ++i) message[i] = static_cast<uint8_t>((first + i) & 0x7F);
  message.back() = 0xF7;
  return message;
}

class AlsaBackendFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fakealsa::Reset();
    driver = platform::midi::CreateRtMidiDriver();
    platform::midi::SetDriver(driver);
    CreateMidiPortManager();
  }
  void TearDown() override {
    ReleaseDriver();
    fakealsa::Reset();
  }

  // Everything of the updater's MIDI goes: the port manager with its ports, then the driver.
  void ReleaseDriver() {
    DestroyMidiPortManager();
    platform::midi::SetDriver(nullptr);
    driver.reset();
  }

  // The subscriptions with a client of this process at one end.
  static std::vector<fakealsa::Subscription> OwnSubscriptions() {
    const std::vector<fakealsa::ClientSummary> own = fakealsa::ClientsOfThisProcess();
    const auto ours = [&](const fakealsa::Address& a) {
      return std::any_of(own.begin(), own.end(),
                         [&](const auto& c) { return c.client == a.client; });
    };
    std::vector<fakealsa::Subscription> found;
    for (const fakealsa::Subscription& s : fakealsa::Subscriptions()) {
      if (ours(s.sender) || ours(s.dest)) found.push_back(s);
    }
    return found;
  }

  static std::vector<std::string> OwnClientNames() {
    std::vector<std::string> names;
    for (const auto& client : fakealsa::ClientsOfThisProcess()) names.push_back(client.name);
    return names;
  }

  // The device's USB MIDI client at the next device number; what reaches it goes to atDevice.
  int AddDevice() {
    return fakealsa::AddUsbDevice(
        {.name = kDeviceName,
         .handler = [this](const std::vector<uint8_t>& bytes) { atDevice.Add(bytes); }});
  }
  // Opens the device's pair with `received` taking what it sends.
  bool OpenDevice() { return FindAndOpenDevice(&Arrivals::Handler, &received); }

  std::shared_ptr<platform::midi::IMidiDriver> driver;
  // Outlive the tear-down, after which neither the driver nor the fake calls into them.
  Arrivals received;
  Arrivals atDevice;
};

}  // namespace orsa::testing
