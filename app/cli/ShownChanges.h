#pragma once
// Which notifications change what the window shows: the remaining time as its label shows it,
// the overall percentage and the component's progress bar, each against the last one let
// through; every other kind always does. The engine posts the figures on every step of its
// waits, most of them unchanged.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace orsa::cli {

class ShownChanges {
 public:
  // Whether a notification of `kind` with `value` shows something new; remembers it if so.
  bool Take(uint32_t kind, int32_t value);

 private:
  // By kind, what its last notification let through shows; none for a remaining time the label
  // ignores.
  std::map<uint32_t, std::optional<std::wstring>> shown_;
};

}  // namespace orsa::cli
