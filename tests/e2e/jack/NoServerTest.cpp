// Runs with JACK_DEFAULT_SERVER naming a server that does not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/VirtualClock.h"
#include "platform/midi/SystemDriver.h"
#include "tests/common/jack/StalledServer.h"

namespace orsa::platform::midi {
namespace {

void NeverCalledIn(MidiInHandle, uint32_t, void*, uintptr_t, uintptr_t) {
  ADD_FAILURE();
}
void NeverCalledOut(MidiOutHandle, uint32_t, void*, uintptr_t, uintptr_t) {
  ADD_FAILURE();
}

void ExpectNoPorts(IMidiDriver& driver) {
  EXPECT_EQ(driver.InputCount(), 0u);
  EXPECT_EQ(driver.OutputCount(), 0u);
  std::wstring name = L"stale";
  EXPECT_NE(driver.InputName(0, name), kNoError);
  EXPECT_TRUE(name.empty());
  name = L"stale";
  EXPECT_NE(driver.OutputName(0, name), kNoError);
  EXPECT_TRUE(name.empty());

  MidiInHandle in = nullptr;
  EXPECT_NE(driver.OpenInput(&in, 0, &NeverCalledIn, nullptr), kNoError);
  EXPECT_EQ(in, nullptr);
  MidiOutHandle out = nullptr;
  EXPECT_NE(driver.OpenOutput(&out, 0, &NeverCalledOut, nullptr), kNoError);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(driver.CloseInput(in), kInvalidHandle);
  EXPECT_EQ(driver.CloseOutput(out), kInvalidHandle);
}

TEST(SystemMidiWithoutServer, JackListsNoPortsAndRefusesToOpen) {
  ExpectNoPorts(*CreateSystemMidiDriver(SystemMidiApi::kJack));
}

TEST(SystemMidiWithoutServer, AutoWithoutSequencerOrServerListsNoPorts) {
  if (std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "an ALSA sequencer is present";
  ExpectNoPorts(*CreateSystemMidiDriver(SystemMidiApi::kAuto));
  ExpectNoPorts(*CreateSystemMidiDriver(SystemMidiApi::kAlsa));
}

TEST(SystemMidiWithoutServer, SaysOnceWhyNoSystemServes) {
  struct Case {
    SystemMidiApi api;
    const char* says;
  };
  for (const Case& c : {Case{SystemMidiApi::kAuto, "no JACK server is running"},
                        Case{SystemMidiApi::kJack, "No JACK server is running"}}) {
    std::vector<std::string> notices;
    auto driver =
        CreateSystemMidiDriver(c.api, [&](const std::string& text) { notices.push_back(text); });
    for (int listing = 0; listing < 3; ++listing) EXPECT_EQ(driver->InputCount(), 0u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(c.says), std::string::npos) << notices[0];
  }
}

TEST(SystemMidiWithStalledServer, AListingStuckInTheServerIsSaidOnceAtTheLimit) {
  orsa::testing::StalledServer server;
  ASSERT_TRUE(server.Ready());
  VirtualClock clock;
  std::mutex mutex;
  std::vector<std::string> notices;
  const auto said = [&] {
    std::lock_guard lock(mutex);
    return notices;
  };
  auto driver = CreateSystemMidiDriver(
      SystemMidiApi::kJack,
      [&](const std::string& text) {
        std::lock_guard lock(mutex);
        notices.push_back(text);
      },
      &clock);
  std::thread listing([&] { EXPECT_EQ(driver->InputCount(), 0u); });
  ASSERT_TRUE(server.WaitForClient());

  clock.Advance(kJackAnswerLimit - 1);
  EXPECT_TRUE(said().empty());
  clock.Advance(1);
  EXPECT_EQ(said(), std::vector<std::string>{"The JACK server does not answer."});
  clock.Advance(kJackAnswerLimit * 10);
  EXPECT_EQ(said().size(), 1u);

  // The server goes: the listing ends, as without a server.
  server.Close();
  listing.join();
  const std::vector<std::string> all = said();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1], "No JACK server is running.");
}

}  // namespace
}  // namespace orsa::platform::midi
