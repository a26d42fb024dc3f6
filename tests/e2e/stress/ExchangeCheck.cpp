#include "tests/e2e/stress/ExchangeCheck.h"

#include <algorithm>
#include <map>
#include <utility>

namespace orsa::testing {
namespace {

constexpr size_t kOwnRequestsShown = 3;

using Messages = std::vector<const LoggedMessage*>;

Messages Select(const std::vector<LoggedMessage>& log, bool sent) {
  Messages selected;
  for (const LoggedMessage& message : log) {
    if (message.sent == sent) selected.push_back(&message);
  }
  return selected;
}

// Equal messages get equal numbers, so that the alignment below compares integers.
class MessageIds {
 public:
  std::vector<int> Of(const Messages& messages) {
    std::vector<int> ids;
    ids.reserve(messages.size());
    for (const LoggedMessage* message : messages) {
      const auto [at, added] = ids_.try_emplace(Key(*message), static_cast<int>(ids_.size()));
      ids.push_back(at->second);
    }
    return ids;
  }

 private:
  // The bytes, or a block's number, length and checksum.
  using MessageKey = std::pair<std::vector<uint8_t>, std::vector<uint32_t>>;
  static MessageKey Key(const LoggedMessage& message) {
    if (!message.block) return {message.bytes, {}};
    return {{}, {message.block->block, message.block->length, message.block->checksum}};
  }

  std::map<MessageKey, int> ids_;
};

// For each message the device sent, whether the updater must have received it: those between the
// first request of a connection and its last request but one. A connection ends with the request
// that restarts the device.
std::vector<bool> MustArrive(const std::vector<LoggedMessage>& device) {
  std::vector<bool> must(device.size(), false);
  size_t begin = 0;
  const auto endConnection = [&](size_t end) {
    std::vector<size_t> requests;
    for (size_t i = begin; i < end; ++i) {
      if (!device[i].sent) requests.push_back(i);
    }
    if (requests.size() < 2) return;
    for (size_t i = requests.front() + 1; i < requests[requests.size() - 2]; ++i) {
      must[i] = device[i].sent;
    }
  };
  for (size_t i = 0; i < device.size(); ++i) {
    if (!device[i].sent && RestartsDevice(device[i])) {
      endConnection(i + 1);
      begin = i + 1;
    }
  }
  endConnection(device.size());

  std::vector<bool> sentMust;
  for (size_t i = 0; i < device.size(); ++i) {
    if (device[i].sent) sentMust.push_back(must[i]);
  }
  return sentMust;
}

std::string Counted(size_t count, const char* what) {
  return std::to_string(count) + " " + what;
}

}  // namespace

std::vector<Finding> FindOwnRequestsRead(const std::vector<LoggedMessage>& updater) {
  std::vector<Finding> findings;
  size_t count = 0;
  for (const LoggedMessage& message : updater) {
    if (message.sent || !IsUpdaterRequest(message)) continue;
    if (++count <= kOwnRequestsShown) {
      findings.push_back(
          {"the updater read its own request back: " + Describe(message), message.line});
    }
  }
  if (count > kOwnRequestsShown) {
    findings.push_back({"the updater read " + Counted(count, "of its own requests") + " in all"});
  }
  return findings;
}

std::vector<Finding> CompareRequests(const std::vector<LoggedMessage>& updater,
                                     const std::vector<LoggedMessage>& device) {
  const Messages sent = Select(updater, true);
  const Messages received = Select(device, false);
  size_t i = 0;
  while (i < sent.size() && i < received.size() && sent[i]->SameMessage(*received[i])) ++i;
  if (i == sent.size() && i == received.size()) return {};

  const std::string counts = " (the updater sent " + Counted(sent.size(), "messages") +
                             ", the device received " + std::to_string(received.size()) + ")";
  if (i == received.size()) {
    return {{"the device never received the updater's " + Describe(*sent[i]) + " nor the " +
                 Counted(sent.size() - i - 1, "messages after it") + counts,
             sent[i]->line}};
  }
  if (i == sent.size()) {
    return {{"the device received " + Describe(*received[i]) +
                 " after everything the updater sent: it arrived twice or came from elsewhere" +
                 counts,
             std::nullopt, received[i]->line}};
  }
  std::string text = "the updater sent " + Describe(*sent[i]) + " where the device received " +
                     Describe(*received[i]);
  if (i + 1 < sent.size() && sent[i + 1]->SameMessage(*received[i])) {
    text += ": the updater's message was lost";
  } else if (i + 1 < received.size() && sent[i]->SameMessage(*received[i + 1])) {
    text += ": the device's arrived twice or came from elsewhere";
  }
  return {{text + counts, sent[i]->line, received[i]->line}};
}

std::vector<Finding> CompareReplies(const std::vector<LoggedMessage>& updater,
                                    const std::vector<LoggedMessage>& device) {
  const Messages got = Select(updater, false);
  const Messages sent = Select(device, true);
  const std::vector<bool> must = MustArrive(device);
  MessageIds ids;
  const std::vector<int> gotIds = ids.Of(got);
  const std::vector<int> sentIds = ids.Of(sent);
  const size_t n = sent.size();

  // reach[p]: the messages received so far can be the device's messages before p, all of them
  // except some that were allowed to be lost. Equal messages (acknowledgements, heartbeats) make
  // several explanations possible; the run is right if any one of them is.
  std::vector<char> reach(n + 1, 0);
  std::vector<char> next(n + 1, 0);
  reach[0] = 1;
  const auto furthest = [&] {
    size_t p = 0;
    for (size_t q = 0; q <= n; ++q) {
      if (reach[q]) p = q;
    }
    return p;
  };
  const auto firstThatMustArrive = [&](size_t from) {
    while (from < n && !must[from]) ++from;
    return from;
  };

  for (size_t i = 0; i < got.size(); ++i) {
    std::fill(next.begin(), next.end(), 0);
    bool live = false;  // some reachable p lies before j with nothing from p to j that must arrive
    bool matched = false;
    for (size_t j = 0; j < n; ++j) {
      live = reach[j] || (j > 0 && live && !must[j - 1]);
      if (live && sentIds[j] == gotIds[i]) {
        next[j + 1] = 1;
        matched = true;
      }
    }
    if (!matched) {
      const size_t expected = firstThatMustArrive(furthest());
      std::string text = "the updater received " + Describe(*got[i]) +
                         ", which the device had not sent at that point";
      std::optional<size_t> deviceLine;
      if (expected < n) {
        text += "; the next message the device sent that had to arrive was " +
                Describe(*sent[expected]) + ": a message arrived twice or came from elsewhere, " +
                "or one was lost";
        deviceLine = sent[expected]->line;
      }
      return {{text, got[i]->line, deviceLine}};
    }
    reach.swap(next);
  }

  bool live = false;
  for (size_t j = 0; j <= n; ++j) live = reach[j] || (j > 0 && live && !must[j - 1]);
  if (live) return {};
  const size_t lost = firstThatMustArrive(furthest());
  return {{"the device's " + Describe(*sent[lost]) + " never reached the updater", std::nullopt,
           sent[lost]->line}};
}

std::vector<Finding> CheckExchange(const std::vector<LoggedMessage>& updater,
                                   const std::vector<LoggedMessage>& device) {
  std::vector<Finding> findings = FindOwnRequestsRead(updater);
  for (auto check : {&CompareRequests, &CompareReplies}) {
    std::vector<Finding> more = check(updater, device);
    findings.insert(findings.end(), more.begin(), more.end());
  }
  return findings;
}

}  // namespace orsa::testing
