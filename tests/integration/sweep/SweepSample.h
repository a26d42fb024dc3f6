#pragma once
// Which points a sweep runs: every k-th message of a session from an offset that the seed picks,
// so that each run of the suite covers other messages, all of them for the full sweep. Settings
// come from the environment:
//
//   ORSA_SWEEP_SEED=n       the seed to repeat (printed by every run; default: the day's number)
//   ORSA_SWEEP_STRIDE=k     every k-th message (1: all of them)
//   ORSA_SWEEP_VARIANTS=all every byte and length of a changed answer (blocks: one each)
//   ORSA_SWEEP_SHARD=i/n    the i-th of n processes sharing the points
//   ORSA_SWEEP_POINT=scenario/fault/index/variant   one point alone, its trace printed
//   ORSA_SWEEP_LIST=1       lists each scenario's messages (blocks but the first and last)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/sweep/FaultPoint.h"

namespace orsa::testing::sweep {

class Sample {
 public:
  // `stride` when ORSA_SWEEP_STRIDE does not say.
  static Sample FromEnvironment(int stride);

  std::optional<FaultPoint> only;
  uint32_t seed = 0;
  int stride = 1;
  bool allVariants = false;
  bool list = false;

  void Announce(const std::string& scenario, int messages) const;
  std::vector<int> Indexes(int scenario, Fault fault, int messages) const;
  // One variant when not all are asked for, picked by the seed.
  int FirstVariant(int index, Fault fault, int variants) const;
  // Whether this process runs the next point.
  bool Takes();

 private:
  int shardIndex_ = 0;
  int shardCount_ = 1;
  uint64_t counter_ = 0;
};

// Counts the points of a sweep and their failures, showing the first few reports in full.
class SweepTally {
 public:
  SweepTally();
  void Add(const std::string& report);
  void Finish(int scenario);

 private:
  static constexpr int kReportsShown = 5;
  int runs_ = 0;
  int failures_ = 0;
  int sharedBefore_ = 0;
  double started_ = 0;
};

}  // namespace orsa::testing::sweep
