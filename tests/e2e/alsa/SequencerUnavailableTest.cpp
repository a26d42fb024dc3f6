// A sequencer that cannot be opened, with no JACK server either: the system's driver lists no
// ports, creates no client, and says once why; once the sequencer opens, it says what serves.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/midi/SystemDriver.h"
#include "tests/common/alsa-sequencer/FakeSequencer.h"

namespace orsa::testing {
namespace {

using platform::midi::SystemMidiApi;

constexpr char kAbsentJackServer[] = "orsa-no-such-server";

// `saysFirst` is the only notice allowed for as long as the sequencer cannot be opened.
struct UnavailableCase {
  const char* label;
  SystemMidiApi api;
  int openError;
  std::string saysFirst;
};

void PrintTo(const UnavailableCase& c, std::ostream* os) {
  *os << c.label;
}

class SequencerUnavailableTest : public ::testing::TestWithParam<UnavailableCase> {
 protected:
  void SetUp() override {
    // Whatever server the machine runs, these cases have none.
    setenv("JACK_DEFAULT_SERVER", kAbsentJackServer, 1);
    // Without this the JACK library could start a server of its own when it finds none.
    setenv("JACK_NO_START_SERVER", "1", 1);
    fakealsa::Reset();
  }
  void TearDown() override {
    // The open error is cleared here too, because a failed assertion or an exception may end a
    // test before it does so itself.
    fakealsa::SetOpenError(0);
    fakealsa::Reset();
  }
};

TEST_P(SequencerUnavailableTest, SaysOnceWhyThenWhatServes) {
  const UnavailableCase& c = GetParam();
  // Set before the driver is created, so that no attempt of the driver can succeed early.
  fakealsa::SetOpenError(c.openError);
  std::vector<std::string> notices;
  auto driver = platform::midi::CreateSystemMidiDriver(
      c.api, [&](const std::string& text) { notices.push_back(text); });

  // Three rounds of two counts ask the driver six times, yet the comparison below accepts a single
  // notice.
  for (int listing = 0; listing < 3; ++listing) {
    EXPECT_EQ(driver->InputCount(), 0u);
    EXPECT_EQ(driver->OutputCount(), 0u);
  }
  EXPECT_EQ(notices, std::vector<std::string>{c.saysFirst});
  EXPECT_TRUE(fakealsa::ClientsOfThisProcess().empty());

  // The same driver is kept from here on: it has to try the sequencer again by itself rather than
  // remember the failure.
  fakealsa::SetOpenError(0);
  fakealsa::AddUsbDevice({.name = "ORSA70M/ORSA70MX"});
  // This count comes before the look at the notices, because asking for ports is what makes the
  // driver try again and report the change.
  EXPECT_EQ(driver->InputCount(), 1u);
  EXPECT_EQ(notices.back(), "Using the ALSA sequencer.");
  EXPECT_EQ(notices.size(), 2u);
}

// The wording follows both values: with kAlsa only the sequencer is named, while kAuto also has to
// account for JACK. Under kAuto, EACCES reads as a sequencer that cannot be opened and ENOENT as
// one that is not there.
INSTANTIATE_TEST_SUITE_P(
    Sequencer, SequencerUnavailableTest,
    ::testing::Values(
        UnavailableCase{"AlsaRefused", SystemMidiApi::kAlsa, -EACCES,
                        "The ALSA sequencer cannot be opened (Permission denied)."},
        UnavailableCase{"AutoRefusedWithoutJack", SystemMidiApi::kAuto, -EACCES,
                        "No MIDI system can be used: the ALSA sequencer cannot be opened "
                        "(Permission denied), and no JACK server is running."},
        UnavailableCase{"AutoWithoutSequencerOrJack", SystemMidiApi::kAuto, -ENOENT,
                        "No MIDI system can be used: there is no ALSA sequencer (No such file or "
                        "directory), and no JACK server is running."}),
    [](const ::testing::TestParamInfo<UnavailableCase>& info) { return info.param.label; });

}  // namespace
}  // namespace orsa::testing
