#pragma once
// What each message of a clean session is, and so how a session may end when a fault strikes at
// it: in success or in the numbered error that the updater raises at that point.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/integration/sweep/FaultPoint.h"
#include "tests/integration/sweep/SessionTrace.h"

namespace orsa::testing::sweep {

// The note in a session's trace where the update run begins.
inline constexpr char kUpdateRunNote[] = "update run";

// A clean session as it went: the messages the updater sent, and what the device answered to
// each.
struct Recording {
  std::vector<TraceEvent> sent;
  std::vector<std::vector<TraceEvent>> answers;
  int runStart = 0;  // the update run's first message

  static Recording Of(const SessionTrace& trace);
};

struct MessageRole {
  int32_t noAnswer = 0;             // the error when its answer never comes; 0: none awaited
  std::set<int32_t> changedAnswer;  // errors an answer with other values may draw
  bool rebootsMain = false;         // the device goes away after it and is searched for again
  bool block = false;
};
MessageRole RoleOf(const TraceEvent& sent);

// How many variants of the fault there are at this message (bytes to damage, lengths to cut).
int VariantsAt(const Recording& recording, Fault fault, int index);
// Which answer (from 0) a variant changes, and how.
struct AnswerVariant {
  int answer = 0;
  int variant = 0;
};
AnswerVariant ResolveVariant(const Recording& recording, Fault fault, int index, int variant);

// The messages of a recording, one line each, runs of blocks shortened to their first and last.
std::string ListMessages(const Recording& recording);

// The ends a session may have with this fault: 0 is success, any other value an error code.
std::set<int32_t> AllowedEnds(const Recording& recording, const FaultPoint& point);

}  // namespace orsa::testing::sweep
