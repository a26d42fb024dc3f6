/*
 * Runs one fault point and judges it. The scenario's clean recording tells which ends are allowed;
 * then a fresh world runs the session with the fault armed, and the device is checked. With the
 * fault removed, a clean session on the same device and engine must complete, unless one is
 * already known to complete from the same state. The recordings, the known states and the count of
 * shared sessions last for the whole process.
 */
#include "tests/integration/sweep/Sweep.h"

#include <map>
#include <set>
#include <sstream>

#include "tests/integration/sweep/DeviceChecks.h"
#include "tests/integration/sweep/SweepWorld.h"

namespace orsa::testing::sweep {
namespace {

// Messages of trace shown on either side of the fault.
constexpr int kTraceContext = 6;

std::string Codes(const std::set<int32_t>& codes) {
  std::ostringstream text;
  for (int32_t code : codes) text << (text.tellp() > 0 ? ", " : "") << code;
  return text.str();
}

// What a clean session's course depends on in the updater: the marks it keeps between runs and
// the model it last saw.
std::string EngineState(const CUpdateEngine& engine) {
  // Part of the key under which clean sessions are shared. State that steers a session but is
  // absent from the key would let an untested session pass as known.
  std::ostringstream text;
  text << " marks";
  for (uint8_t mark : engine.updateMarks) text << ' ' << int{mark};
  text << " model " << engine.protocol.modelCharacter.load() << '/'
       << engine.protocol.componentCount.load();
  return text.str();
}

std::set<std::string>& CompletedStates() {
  static std::set<std::string> states;
  return states;
}
int shared = 0;

}  // namespace

bool CleanSessionKnown(const std::string& state) {
  if (!CompletedStates().contains(state)) return false;
  ++shared;
  return true;
}

void CleanSessionCompleted(const std::string& state) {
  CompletedStates().insert(state);
}

int SharedCleanSessions() {
  return shared;
}

// The map never moves its entries, so a returned reference stays valid while other scenarios are
// added.
const Recording& RecordingOf(int scenario) {
  static std::map<int, Recording> recordings;
  auto found = recordings.find(scenario);
  if (found != recordings.end()) return found->second;
  SweepWorld world(Scenarios().at(static_cast<size_t>(scenario)));
  world.RunSession();
  return recordings.emplace(scenario, Recording::Of(world.trace)).first->second;
}

std::string CheckPoint(const FaultPoint& point, bool verbose) {
  const Scenario& scenario = Scenarios().at(static_cast<size_t>(point.scenario));
  // Must come before the world below: the first call for a scenario builds a world of its own,
  // which replaces the process-wide driver and engine.
  const Recording& recording = RecordingOf(point.scenario);
  const char model = scenario.config.model;
  const std::set<int32_t> allowed = AllowedEnds(recording, point);

  SweepWorld world(scenario);
  // One variant number covers all answers to the message; this splits it into which answer to
  // change and how.
  const AnswerVariant answer = ResolveVariant(recording, point.fault, point.index, point.variant);
  world.Ports().Arm(point, answer.answer, answer.variant);
  if (point.fault == Fault::SendFails) world.Driver().failSendOf = point.index;
  if (point.fault == Fault::StartFails) world.Driver().failStartAfter = point.index;

  std::vector<std::string> problems;
  const SessionEnd faulted = world.RunSession();
  // An end of 0 stands for success, so a failure that raised no error would look like one here;
  // the check for "failed without an error" catches it.
  const int32_t end = faulted.updated ? 0 : faulted.error;
  if (faulted.timedOut) problems.push_back("no end within the longest session");
  if (!faulted.updated && faulted.error == 0) problems.push_back("failed without an error");
  if (!allowed.contains(end))
    problems.push_back("ended in " + std::to_string(end) + ", not in one of " + Codes(allowed));
  CheckBlocks(world.Device(), model, problems);
  if (faulted.updated) CheckRewritten(world.Device(), model, problems);

  // Everything armed is taken back before the second session, as a fault that has not struck yet
  // could otherwise strike there.
  world.Ports().Disarm();
  world.Driver().failSendOf.reset();
  world.Driver().failStartAfter.reset();
  // Message numbers run on across both sessions, so the count so far is the number of the clean
  // session's first message.
  const int rerunFrom = world.Ports().Received();
  // A clean session from a state that one has already been seen to complete from would go the
  // same way; it is run once per state the faults leave behind.
  const std::string state = std::to_string(point.scenario) + EndState(world.Device(), model) +
                            EngineState(world.Engine());
  // CleanSessionKnown counts a shared session when it finds one, so it is asked last, when the
  // session would really be skipped.
  if (problems.empty() && !verbose && CleanSessionKnown(state)) return {};
  const size_t before = problems.size();
  const SessionEnd clean = world.RunSession();
  if (!clean.updated)
    problems.push_back("the clean session after it ended in " + std::to_string(clean.error));
  CheckBlocks(world.Device(), model, problems);
  CheckFinal(world.Device(), model, problems);
  // Only problems the clean session added count against the state: one reached by a faulty run can
  // still be recorded as completing.
  if (problems.size() == before) CleanSessionCompleted(state);
  if (problems.empty() && !verbose) return {};

  std::ostringstream report;
  report << "fault " << FaultName(point.fault) << " at message " << point.index << " (variant "
         << point.variant << ") of \"" << scenario.name << "\", after " << faulted.duration
         << " ms, ended in " << end << ":\n";
  for (const std::string& problem : problems) report << "  - " << problem << '\n';
  report << world.trace.Around(point.index - kTraceContext, point.index + kTraceContext);
  if (rerunFrom < point.index + kTraceContext)
    report << "  (the clean session begins at message " << rerunFrom << ")\n";
  report << "replay: ORSA_SWEEP_POINT=" << Describe(point) << '\n';
  return report.str();
}

}  // namespace orsa::testing::sweep
