#include "tests/integration/sweep/Expectations.h"

#include <sstream>

#include "engine/ErrorCodes.h"
#include "platform/GenericException.h"
#include "protocol/MessageFormat.h"
#include "tests/integration/sweep/DeviceFaultPorts.h"

namespace orsa::testing::sweep {
namespace {

using namespace protocol;

// The byte whose high four bits give a message's class.
constexpr size_t kClassOffset = 3;

bool Damages(Fault fault) {
  return fault == Fault::AnswerDamaged || fault == Fault::AnswerCut;
}

int AnswerVariants(Fault fault, size_t size) {
  return fault == Fault::AnswerDamaged ? DeviceFaultPorts::DamageVariants(size)
                                       : DeviceFaultPorts::CutVariants(size);
}

// The first message from `index` on whose missing answer ends the session, unless the device is
// searched for again before it.
struct NextWait {
  int32_t noAnswer = 0;
  bool searchFirst = false;
};
NextWait FirstWaitFrom(const Recording& recording, int index) {
  for (size_t i = static_cast<size_t>(index); i < recording.sent.size(); ++i) {
    const MessageRole role = RoleOf(recording.sent[i]);
    if (role.noAnswer != 0) return {role.noAnswer, false};
    if (role.rebootsMain) return {0, true};
  }
  return {};
}

bool SearchAfter(const Recording& recording, int index) {
  for (size_t i = static_cast<size_t>(index); i < recording.sent.size(); ++i)
    if (RoleOf(recording.sent[i]).rebootsMain) return true;
  return false;
}

}  // namespace

Recording Recording::Of(const SessionTrace& trace) {
  Recording recording;
  for (const TraceEvent& event : trace.Events()) {
    if (event.kind == TraceEvent::Kind::ToDevice) {
      recording.sent.push_back(event);
      recording.answers.emplace_back();
    } else if (event.kind == TraceEvent::Kind::Note && event.note == kUpdateRunNote) {
      recording.runStart = event.index;
    } else if (event.kind == TraceEvent::Kind::ToHost && event.index >= 0 &&
               static_cast<size_t>(event.index) < recording.answers.size()) {
      recording.answers[static_cast<size_t>(event.index)].push_back(event);
    }
  }
  return recording;
}

MessageRole RoleOf(const TraceEvent& sent) {
  const std::vector<uint8_t>& b = sent.head;
  MessageRole role;
  if (b.size() <= kClassOffset) return role;
  if ((b[kClassOffset] & kClassMask) == kClassBulkDump) {
    role.block = true;
    role.noAnswer = error::kNoBulkDumpReply;
    role.changedAnswer = {error::kFirmwareWriting};
    return role;
  }
  if ((b[kClassOffset] & kClassMask) != kClassCommand || sent.size != kCommandLength) return role;
  const bool main = b[kCommandAddressOffset] == kAddressMain;
  switch (b[kCommandCodeOffset]) {
    case kCommandHeartbeat:
      // A heartbeat naming the other model: the components asked for next do not all answer,
      // or the run finds the model changed.
      role.noAnswer = error::kNoHeartbeat;
      role.changedAnswer = {error::kModelUnmatched, error::kNoVersionReply, error::kNoModeReply};
      break;
    case kCommandHeartbeatFollowUp:
      break;
    case kCommandVersion:
      role.noAnswer = error::kNoVersionReply;
      role.changedAnswer = {error::kFirmwareVersion};
      break;
    case kCommandMode:
      if (main && b[kCommandValueLowOffset] == kModeChangeToUpdate) {
        role.rebootsMain = true;
      } else {
        role.noAnswer = error::kNoModeReply;
        role.changedAnswer = {error::kChangeDeviceMode};
      }
      break;
    case kCommandFirmwareDeletion:
      role.noAnswer = error::kNoDeletionReply;
      role.changedAnswer = {error::kFirmwareDeletion};
      break;
    case kCommandChecksumConfirmation:
      role.noAnswer = error::kNoChecksumConfirmationReply;
      role.changedAnswer = {error::kChecksumResult};
      break;
    case kCommandChecksum:
      role.noAnswer = error::kNoChecksumReply;
      break;
    case kCommandRestart:
      if (main) {
        role.rebootsMain = true;
      } else {
        role.noAnswer = error::kNoModeReport;
        role.changedAnswer = {error::kChangeDeviceMode};
      }
      break;
    default:
      break;
  }
  return role;
}

int VariantsAt(const Recording& recording, Fault fault, int index) {
  if (!Damages(fault)) return 1;
  int variants = 0;
  for (const TraceEvent& answer : recording.answers.at(static_cast<size_t>(index)))
    variants += AnswerVariants(fault, answer.size);
  return variants;
}

AnswerVariant ResolveVariant(const Recording& recording, Fault fault, int index, int variant) {
  const std::vector<TraceEvent>& answers = recording.answers.at(static_cast<size_t>(index));
  for (size_t a = 0; a < answers.size(); ++a) {
    const int count = AnswerVariants(fault, answers[a].size);
    if (variant < count) return {static_cast<int>(a), variant};
    variant -= count;
  }
  return {};
}

std::string ListMessages(const Recording& recording) {
  std::ostringstream text;
  for (size_t i = 0; i < recording.sent.size(); ++i) {
    const bool block = RoleOf(recording.sent[i]).block;
    const bool inner = block && i > 0 && i + 1 < recording.sent.size() &&
                       RoleOf(recording.sent[i - 1]).block && RoleOf(recording.sent[i + 1]).block;
    if (inner) continue;
    text << "  #" << i << (static_cast<int>(i) == recording.runStart ? " (update run)" : "")
         << ": ";
    text << Hex(recording.sent[i].head) << (block ? "(block)" : "") << '\n';
  }
  return text.str();
}

std::set<int32_t> AllowedEnds(const Recording& recording, const FaultPoint& point) {
  const MessageRole role = RoleOf(recording.sent.at(static_cast<size_t>(point.index)));
  switch (point.fault) {
    case Fault::AnswerLost:
      return {role.noAnswer};
    case Fault::AnswerTwice:
      return {0};
    case Fault::AnswerDamaged: {
      std::set<int32_t> ends = role.changedAnswer;
      ends.insert(0);
      ends.insert(role.noAnswer);
      return ends;
    }
    case Fault::AnswerCut:
      return {0, role.noAnswer};
    case Fault::PortsGlitch: {
      const NextWait next = FirstWaitFrom(recording, point.index);
      return {next.noAnswer};
    }
    case Fault::PortsGone: {
      const NextWait next = FirstWaitFrom(recording, point.index);
      return {next.searchFirst ? error::kRestartedDeviceMissing : next.noAnswer};
    }
    case Fault::StartFails:
      return {SearchAfter(recording, point.index) ? error::kMidiOpen : 0};
    case Fault::SendFails:
      if (role.block) return {error::kMidiSend};
      // Main never went away, so it is found again in the mode it was in.
      if (role.rebootsMain) return {error::kChangeDeviceMode};
      return {role.noAnswer};
    case Fault::WindowClosed:
    case Fault::CancelPressed:
    case Fault::Count:
      break;
  }
  return {};
}

}  // namespace orsa::testing::sweep
