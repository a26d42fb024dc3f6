/*
 * Turns a fault point into the text "scenario/fault/index/variant" and back, so that a failure can
 * be replayed alone. Describe writes what ParsePoint reads, and both take fault names from one
 * table. Parsing is strict: one bad field refuses the whole text.
 */
#include "tests/integration/sweep/FaultPoint.h"

#include <array>
#include <charconv>
#include <sstream>
#include <vector>

namespace orsa::testing::sweep {
namespace {

// In the order of the Fault enumerators, because the position in the table is the enumerator's
// value in both directions.
constexpr std::array<std::string_view, kFaultCount> kNames = {
    "answer-lost", "answer-twice", "answer-damaged", "answer-cut",    "ports-glitch",
    "ports-gone",  "start-fails",  "send-fails",     "window-closed", "cancel-pressed"};

// The whole text must be a number that fits an int: "12" is taken; "", "12x" and " 12" are not.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string_view FaultName(Fault fault) {
  return kNames.at(static_cast<size_t>(fault));
}

std::optional<Fault> FaultFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Fault>(i);
  return std::nullopt;
}

std::string Describe(const FaultPoint& point) {
  std::ostringstream text;
  text << point.scenario << '/' << FaultName(point.fault) << '/' << point.index << '/'
       << point.variant;
  return text.str();
}

std::optional<FaultPoint> ParsePoint(std::string_view text) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t slash = text.find('/', start);
    // At the last field slash is npos, and substr cuts the huge count down to the end of the text.
    fields.push_back(text.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (fields.size() != 4) return std::nullopt;
  const std::optional<int> scenario = Number(fields[0]);
  const std::optional<Fault> fault = FaultFromName(fields[1]);
  const std::optional<int> index = Number(fields[2]);
  const std::optional<int> variant = Number(fields[3]);
  if (!scenario || !fault || !index || !variant) return std::nullopt;
  return FaultPoint{*scenario, *fault, *index, *variant};
}

}  // namespace orsa::testing::sweep
