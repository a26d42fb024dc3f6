#pragma once
// What one update run's logs show about the messages between the updater and the device: whether
// the updater read its own requests back, and whether every message arrived once.
//
// Towards the device, what the device received must be what the updater sent, in order: a resent
// request or block is sent twice and received twice. Towards the updater the device may
// legitimately talk to nobody: before the updater's first request on a connection it may not have
// opened its ports yet, and once it has sent its last request but one of a connection (the next is
// the one that restarts the device, or the last of the run) it may already be closing them.
// Everything the device sent between those two points must arrive exactly once; heartbeats or
// replies outside them may be lost, never doubled.

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/stress/MessageLog.h"

namespace orsa::testing {

struct Finding {
  std::string text;
  std::optional<size_t> updaterLine{};  // where to look in each log
  std::optional<size_t> deviceLine{};
};

// Each received message of the updater's that is one of its own requests.
std::vector<Finding> FindOwnRequestsRead(const std::vector<LoggedMessage>& updater);

// The first place where the device's received messages depart from the updater's sent ones.
std::vector<Finding> CompareRequests(const std::vector<LoggedMessage>& updater,
                                     const std::vector<LoggedMessage>& device);

// The first place where the updater's received messages cannot be what the device sent, with
// only the losses allowed above.
std::vector<Finding> CompareReplies(const std::vector<LoggedMessage>& updater,
                                    const std::vector<LoggedMessage>& device);

// All of the above.
std::vector<Finding> CheckExchange(const std::vector<LoggedMessage>& updater,
                                   const std::vector<LoggedMessage>& device);

}  // namespace orsa::testing
