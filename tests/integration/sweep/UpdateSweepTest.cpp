// Every fault of the device and the driver at a sample of the messages of each scenario's
// session, the updater's engine driven as the window drives it: each session ends in success or
// in the error specified for that point, within its time, writing nothing of another model, and a
// clean session after it completes the update. scripts/sweep.sh runs every message with every
// variant; SweepSample.h lists the settings.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tests/integration/sweep/Sweep.h"
#include "tests/integration/sweep/SweepSample.h"
#include "tests/integration/sweep/SweepWorld.h"

namespace orsa::testing::sweep {
namespace {

class UpdateSweep : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
#if defined(__GLIBC__)
    // Every session loads the images and the device erases its flash, megabytes each time; kept
    // on the heap rather than mapped afresh, they cost no page faults, which otherwise take half
    // of the sweep's time.
    mallopt(M_MMAP_THRESHOLD, kLargestBlock);
    mallopt(M_TRIM_THRESHOLD, 8 * kLargestBlock);
#endif
  }
  static constexpr int kLargestBlock = 32 << 20;
};

TEST_P(UpdateSweep, EveryFaultAtSampledMessagesEndsAsPromisedAndACleanRunCompletes) {
  const int scenario = GetParam();
  Sample sample = Sample::FromEnvironment(ORSA_SWEEP_SAMPLE_STRIDE);
  if (sample.only) {
    if (sample.only->scenario != scenario || sample.only->fault >= kFirstWindowFault) GTEST_SKIP();
    const std::string report = CheckPoint(*sample.only, true);
    std::cout << report;
    EXPECT_EQ(report.find("  - "), std::string::npos);
    return;
  }

  const Recording& recording = RecordingOf(scenario);
  const int messages = static_cast<int>(recording.sent.size());
  ASSERT_GT(messages, 0);
  if (sample.list) {
    std::cout << ListMessages(recording);
    return;
  }
  sample.Announce(Scenarios().at(static_cast<size_t>(scenario)).name, messages);
  SweepTally tally;
  for (int f = 0; f < static_cast<int>(kFirstWindowFault); ++f) {
    const auto fault = static_cast<Fault>(f);
    for (int index : sample.Indexes(scenario, fault, messages)) {
      const int variants = VariantsAt(recording, fault, index);
      if (variants == 0) continue;
      const bool every =
          sample.allVariants && !RoleOf(recording.sent[static_cast<size_t>(index)]).block;
      const int first = every ? 0 : sample.FirstVariant(index, fault, variants);
      const int last = every ? variants - 1 : first;
      for (int variant = first; variant <= last; ++variant) {
        if (!sample.Takes()) continue;
        tally.Add(CheckPoint({scenario, fault, index, variant}));
      }
    }
  }
  tally.Finish(scenario);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, UpdateSweep,
                         ::testing::Range(0, static_cast<int>(Scenarios().size())));

}  // namespace
}  // namespace orsa::testing::sweep
