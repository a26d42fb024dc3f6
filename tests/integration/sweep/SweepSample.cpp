/*
 * Picks the points of a sweep from the environment and tallies their results. The seed gives each
 * pair of scenario and fault its own offset, from which every stride-th message is taken, so the
 * same seed and stride repeat the same points. Takes then deals the points out among the
 * processes, and SweepTally turns the reports into test failures.
 */
#include "tests/integration/sweep/SweepSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "tests/integration/sweep/Sweep.h"

namespace orsa::testing::sweep {
namespace {

std::optional<std::string> Setting(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as not set.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Mixes the seed with where the point is, so that every scenario and fault gets an offset of its
// own.
uint32_t Mix(uint32_t seed, int a, int b) {
  // Unsigned arithmetic wraps, which is intended. The + 1 below lets scenario 0 or fault 0 change
  // the hash too.
  uint32_t h = seed * 2654435761u;
  h ^= static_cast<uint32_t>(a + 1) * 40503u;
  h ^= static_cast<uint32_t>(b + 1) * 2246822519u;
  // Folds the high bits into the low ones, on which the callers' remainders depend most.
  return h ^ (h >> 15);
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Sample Sample::FromEnvironment(int stride) {
  Sample sample;
  if (std::optional<std::string> point = Setting("ORSA_SWEEP_POINT")) {
    sample.only = ParsePoint(*point);
    if (!sample.only) ADD_FAILURE() << "ORSA_SWEEP_POINT is scenario/fault/index/variant";
  }
  if (std::optional<std::string> seed = Setting("ORSA_SWEEP_SEED")) {
    sample.seed = static_cast<uint32_t>(std::stoul(*seed));
  } else {
    // A new sample every day, the same all day long.
    sample.seed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::days>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
  }
  sample.stride = stride;
  // At least 1, because Indexes divides by the stride.
  if (std::optional<std::string> given = Setting("ORSA_SWEEP_STRIDE"))
    sample.stride = std::max(1, std::stoi(*given));
  sample.allVariants = Setting("ORSA_SWEEP_VARIANTS") == "all";
  sample.list = Setting("ORSA_SWEEP_LIST").has_value();
  if (std::optional<std::string> shard = Setting("ORSA_SWEEP_SHARD")) {
    const size_t slash = shard->find('/');
    // Shards count from 0: with "1/3" this process runs points 1, 4, 7 and so on.
    sample.shardIndex_ = std::stoi(shard->substr(0, slash));
    sample.shardCount_ = std::max(1, std::stoi(shard->substr(slash + 1)));
  }
  return sample;
}

void Sample::Announce(const std::string& scenario, int messages) const {
  std::cout << "sweep of \"" << scenario << "\" (" << messages << " messages): seed " << seed
            << ", every " << stride << "-th message (ORSA_SWEEP_SEED=" << seed << " repeats it)"
            << std::endl;
}

std::vector<int> Sample::Indexes(int scenario, Fault fault, int messages) const {
  const int f = static_cast<int>(fault);
  // Below the stride: with stride 4, offset 3 and 10 messages, the indexes are 3 and 7. A session
  // with no more messages than the offset gives none.
  const int offset = static_cast<int>(Mix(seed, scenario, f) % static_cast<uint32_t>(stride));
  if (stride > 1) std::cout << "  " << FaultName(fault) << ": from message " << offset << '\n';
  std::vector<int> indexes;
  for (int index = offset; index < messages; index += stride) indexes.push_back(index);
  return indexes;
}

// The number of variants must not be 0, as it is the divisor.
int Sample::FirstVariant(int index, Fault fault, int variants) const {
  return static_cast<int>(Mix(seed, index, static_cast<int>(fault)) %
                          static_cast<uint32_t>(variants));
}

bool Sample::Takes() {
  // Each call moves the counter on, whether the point is taken or not. The processes must
  // therefore ask for the same points in the same order, or some would run twice and others not at
  // all.
  return static_cast<int>(counter_++ % static_cast<uint64_t>(shardCount_)) == shardIndex_;
}

// The count of shared sessions is process-wide; its value at the start lets Finish report this
// sweep's share.
SweepTally::SweepTally() : sharedBefore_(SharedCleanSessions()), started_(Seconds()) {}

void SweepTally::Add(const std::string& report) {
  ++runs_;
  if (report.empty()) return;
  // Later failures are only counted; Finish still fails the test for them.
  if (++failures_ <= kReportsShown) ADD_FAILURE() << report;
}

void SweepTally::Finish(int scenario) {
  std::cout << "sweep of scenario " << scenario << ": " << runs_ << " runs, " << failures_
            << " failures, " << Seconds() - started_ << " s, "
            << SharedCleanSessions() - sharedBefore_ << " clean sessions shared" << std::endl;
  EXPECT_EQ(failures_, 0);
}

}  // namespace orsa::testing::sweep
