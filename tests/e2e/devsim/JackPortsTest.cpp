// The device's JACK ports in this process, against a host on the JACK backend: the ports come and
// go under the device's name, whole messages pass both ways, and publishing and withdrawing again
// and again with messages in flight both ways is safe (the AddressSanitizer build shows it).

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devsim/BulkDump.h"
#include "devsim/tool/JackPorts.h"
#include "platform/Event.h"
#include "platform/midi/jack/JackDriver.h"
#include "tests/common/devsim/HostConnection.h"

namespace orsa::devsim {
namespace {

using testing::FindPort;
using testing::HostConnection;
using testing::PortNamesOf;
using Bytes = std::vector<uint8_t>;

constexpr char kClient[] = "devsim-ports-test";
constexpr char kName[] = "ORSA70M/ORSA70MX";
constexpr wchar_t kWideName[] = L"ORSA70M/ORSA70MX";
const PortNames kNames{kName, kName};
constexpr int kTimeoutMs = 10'000;
constexpr int kPublications = 50;
constexpr auto kDevicePace = std::chrono::microseconds(200);

// A full block: the longest message the host sends, 532 bytes.
Bytes Block(uint8_t seed) {
  Bytes data(kBlockSize);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(seed + i);
  return EncodeBulkDump("MSTR", seed, data);
}

// What reached the device, read on the test's thread.
class Inbox {
 public:
  IDevicePorts::Receiver Receiver() {
    return [this](Bytes message) {
      {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
      }
      arrived.Set();
    };
  }
  std::vector<Bytes> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  platform::ManualResetEvent arrived;

 private:
  std::mutex mutex_;
  std::vector<Bytes> messages_;
};

// Full JACK names of the MIDI ports named like the device with all of `flags`.
std::vector<std::string> DevicePortsOnTheServer(unsigned long flags) {
  jack_client_t* client = jack_client_open("devsim-ports-lister", JackNoStartServer, nullptr);
  if (client == nullptr) return {"no server"};
  std::vector<std::string> names;
  if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
    const std::string suffix = std::string(":") + kName;
    for (const char** port = ports; *port != nullptr; ++port) {
      const std::string name = *port;
      if (name.size() > suffix.size() && name.ends_with(suffix)) names.push_back(name);
    }
    jack_free(ports);
  }
  jack_client_close(client);
  return names;
}

size_t Count(const std::vector<std::wstring>& names) {
  return static_cast<size_t>(std::count(names.begin(), names.end(), std::wstring(kWideName)));
}

HostConnection Connect(platform::midi::IMidiDriver& driver) {
  return HostConnection(driver, FindPort(driver, true, kWideName).value(),
                        FindPort(driver, false, kWideName).value());
}

TEST(DeviceJackPorts, ComeAndGoUnderTheDevicesNameOnTwoClientsThatStay) {
  JackPorts ports(kClient);
  ASSERT_EQ(ports.LastError(), "");
  auto driver = platform::midi::CreateJackDriver();
  // As RtMidi's virtual ports were named: the port the host reads on the client of the asked
  // name, the port it writes on the client JACK names after it.
  const std::vector<std::string> hostReads = {std::string(kClient) + ":" + kName};
  const std::vector<std::string> hostWrites = {std::string(kClient) + "-01:" + kName};
  for (int round = 0; round < 2; ++round) {
    ports.Publish(kNames, [](Bytes) {});
    EXPECT_EQ(DevicePortsOnTheServer(JackPortIsOutput), hostReads);
    EXPECT_EQ(DevicePortsOnTheServer(JackPortIsInput), hostWrites);
    EXPECT_EQ(Count(PortNamesOf(*driver, true)), 1u);
    EXPECT_EQ(Count(PortNamesOf(*driver, false)), 1u);
    ports.Withdraw();
    EXPECT_TRUE(DevicePortsOnTheServer(0).empty());
    EXPECT_EQ(Count(PortNamesOf(*driver, true)), 0u);
    EXPECT_EQ(Count(PortNamesOf(*driver, false)), 0u);
  }
  EXPECT_EQ(ports.LastError(), "");
}

TEST(DeviceJackPorts, WholeBlocksPassBothWaysAndAnAnswerWithinTheDeliveryLeaves) {
  // Everything the receiver uses outlives the ports.
  Inbox inbox;
  const Bytes toDevice = Block(1), fromDevice = Block(2);
  ASSERT_EQ(toDevice.size(), 532u);
  auto receiver = inbox.Receiver();
  JackPorts ports(kClient);
  ports.Publish(kNames, [&](Bytes message) {
    receiver(message);
    ports.Send(fromDevice);
  });
  auto driver = platform::midi::CreateJackDriver();
  HostConnection host = Connect(*driver);

  ASSERT_EQ(host.Send(toDevice), platform::midi::kNoError);
  ASSERT_TRUE(inbox.arrived.WaitFor(kTimeoutMs));
  EXPECT_EQ(inbox.Messages(), std::vector<Bytes>{toDevice});
  ASSERT_TRUE(host.arrived.WaitFor(kTimeoutMs));
  EXPECT_EQ(host.Received(), std::vector<Bytes>{fromDevice});
  ports.Withdraw();
}

// What the device does with a message (its locks, a transcript printed to a stalled pipe) never
// holds back the server: what the device sends meanwhile still reaches the host.
TEST(DeviceJackPorts, AReceiverThatWaitsHoldsBackNeitherTheServerNorWhatTheDeviceSends) {
  platform::ManualResetEvent entered;
  platform::ManualResetEvent released;
  JackPorts ports(kClient);
  ports.Publish(kNames, [&](Bytes) {
    entered.Set();
    released.WaitFor(kTimeoutMs * 3);
  });
  auto driver = platform::midi::CreateJackDriver();
  {
    HostConnection host = Connect(*driver);
    ASSERT_EQ(host.Send(Block(1)), platform::midi::kNoError);
    ASSERT_TRUE(entered.WaitFor(kTimeoutMs));
    const Bytes fromDevice = Block(2);
    ports.Send(fromDevice);
    EXPECT_TRUE(host.arrived.WaitFor(kTimeoutMs));
    EXPECT_EQ(host.Received(), std::vector<Bytes>{fromDevice});
    released.Set();
  }
  ports.Withdraw();
  EXPECT_EQ(ports.LastError(), "");
}

TEST(DeviceJackPorts, PublishingAndWithdrawingWithMessagesInFlightBothWaysLeavesThemWhole) {
  Inbox inbox;  // outlives the ports, whose cycle may still be handing it a message
  JackPorts ports(kClient);
  auto driver = platform::midi::CreateJackDriver();
  std::atomic<bool> stop{false};
  // The device talks all the time, so that every withdrawal finds messages on their way out.
  std::thread talker([&] {
    const Bytes heartbeat = {0xF0, 0x43, 0x7D, 0x60, 0x4B, 0x56, 0x5A, 0x32, 0x00, 0xF7};
    while (!stop) {
      ports.Send(heartbeat);
      std::this_thread::sleep_for(kDevicePace);
    }
  });
  for (int i = 0; i < kPublications; ++i) {
    ports.Publish(kNames, [&ports](Bytes message) { ports.Send(message); });
    HostConnection host = Connect(*driver);
    for (uint8_t block = 0; block < 3; ++block) host.Send(Block(block));
    ports.Withdraw();
  }
  stop = true;
  talker.join();

  ports.Publish(kNames, inbox.Receiver());
  HostConnection host = Connect(*driver);
  ASSERT_EQ(host.Send(Block(9)), platform::midi::kNoError);
  ASSERT_TRUE(inbox.arrived.WaitFor(kTimeoutMs));
  EXPECT_EQ(inbox.Messages(), std::vector<Bytes>{Block(9)});
  EXPECT_EQ(ports.LastError(), "");
}

}  // namespace
}  // namespace orsa::devsim
