#include "platform/midi/jack/BridgedPortName.h"

#include <optional>

namespace orsa::platform::midi {
namespace {

constexpr std::string_view kReadWord = "capture";
constexpr std::string_view kWriteWord = "playback";

std::string Joined(std::string_view head, std::string_view tail) {
  std::string joined(head);
  joined.append(tail);
  return joined;
}

// "C:(word_N) P" becomes "C:P". C may hold colons of its own, so the first complete decoration
// counts.
std::optional<std::string> WithoutNumberedWord(std::string_view name, std::string_view word) {
  const std::string opening = Joined(":(", Joined(word, "_"));
  constexpr std::string_view kClosing = ") ";
  for (size_t at = name.find(opening); at != std::string_view::npos;
       at = name.find(opening, at + 1)) {
    const size_t number = at + opening.size();
    size_t end = number;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    const size_t port = end + kClosing.size();
    if (at == 0 || end == number || name.substr(end, kClosing.size()) != kClosing ||
        port >= name.size()) {
      continue;
    }
    return Joined(name.substr(0, at + 1), name.substr(port));
  }
  return std::nullopt;
}

// "C (word): P" becomes "C: P", whatever C holds (a2jmidid's " [20]" stays).
std::optional<std::string> WithoutWordBeforeColon(std::string_view name, std::string_view word) {
  const std::string decoration = Joined(" (", Joined(word, ")"));
  const std::string withColon = Joined(decoration, ": ");
  const size_t at = name.find(withColon);
  if (at == std::string_view::npos || at == 0 || at + withColon.size() >= name.size()) {
    return std::nullopt;
  }
  return Joined(name.substr(0, at), name.substr(at + decoration.size()));
}

// "P (word)" becomes "P".
std::optional<std::string> WithoutTrailingWord(std::string_view name, std::string_view word) {
  const std::string decoration = Joined(" (", Joined(word, ")"));
  if (name.size() <= decoration.size() || !name.ends_with(decoration)) return std::nullopt;
  return std::string(name.substr(0, name.size() - decoration.size()));
}

}  // namespace

std::string BridgedPortName(std::string_view shortName, Direction direction) {
  const std::string_view word = direction == Direction::kInput ? kReadWord : kWriteWord;
  for (auto strip : {&WithoutNumberedWord, &WithoutWordBeforeColon, &WithoutTrailingWord}) {
    if (std::optional<std::string> listed = strip(shortName, word)) return *listed;
  }
  return std::string(shortName);
}

}  // namespace orsa::platform::midi
