/*
 * Turns colon-separated fault texts into the structs the device model takes as its faults. Each
 * parser first splits its text and checks the number of fields, then converts them from left to
 * right, so the first bad one is what the exception names. Nothing is kept between calls, and a
 * text is either read whole or rejected by a throw.
 */
#include "devsim/FaultText.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>
#include <vector>

namespace orsa::devsim {
namespace {

// Indexed by the value of RequestKind, in both directions, so the order must follow the enum. A
// name left out would still compile and leave an empty entry at the end.
constexpr std::array<std::string_view, kRequestKinds> kKindNames = {
    "mode",    "mode-change",           "heartbeat", "erase",   "bulk-dump",
    "version", "checksum-confirmation", "checksum",  "restart", "follow-up"};

[[noreturn]] void Fail(std::string_view what, std::string_view text) {
  throw std::invalid_argument(std::string(what) + ": '" + std::string(text) + "'");
}

// Empty fields are kept and counted: "dsp:" gives "dsp" and "", and it is the conversion of the
// second that then fails.
std::vector<std::string_view> Fields(std::string_view text, size_t least, size_t most) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t colon = text.find(':', start);
    fields.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (fields.size() < least || fields.size() > most) Fail("wrong number of fields", text);
  return fields;
}

long Number(std::string_view field, long least, long most) {
  int base = 10;
  if (field.starts_with("0x") || field.starts_with("0X")) {
    field.remove_prefix(2);
    base = 16;
  }
  // from_chars takes no "0x" itself, hence the prefix removed above. It also stops quietly at the
  // first character it can't use, so "12x" is caught only by comparing `end` with the end of the
  // field.
  long value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  if (error != std::errc() || end != field.data() + field.size() || field.empty()) {
    Fail("not a number", field);
  }
  if (value < least || value > most) Fail("number out of range", field);
  return value;
}

Component ComponentField(std::string_view field) {
  const auto component = ComponentFromName(field);
  if (!component) Fail("no such component", field);
  return *component;
}

// A count of 0 is accepted, but -1 is out of range, so kAlways comes only from `otherwise`, when
// the field is left out.
int Times(const std::vector<std::string_view>& fields, size_t at, int otherwise) {
  return fields.size() > at ? static_cast<int>(Number(fields[at], 0, 1'000'000)) : otherwise;
}

}  // namespace

std::string_view RequestKindName(RequestKind kind) {
  return kKindNames[static_cast<int>(kind)];
}

RequestKind ParseRequestKind(std::string_view name) {
  for (size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) return static_cast<RequestKind>(i);
  }
  Fail("no such request", name);
}

SilenceFault ParseSilence(std::string_view text) {
  const auto fields = Fields(text, 2, 3);
  return {ComponentField(fields[0]), ParseRequestKind(fields[1]), Times(fields, 2, kAlways)};
}

RefusalFault ParseRefusal(std::string_view text) {
  const auto fields = Fields(text, 2, 3);
  return {ComponentField(fields[0]), static_cast<uint32_t>(Number(fields[1], 0, 16383)),
          Times(fields, 2, 1)};
}

ResultFault ParseResult(std::string_view text) {
  const auto fields = Fields(text, 3, 4);
  const RequestKind kind = ParseRequestKind(fields[1]);
  if (kind != RequestKind::Erase && kind != RequestKind::BulkDump &&
      kind != RequestKind::ChecksumConfirmation) {
    Fail("only erase, bulk-dump and checksum-confirmation carry a result", fields[1]);
  }
  // The value starts at 1 because 0 is the answer given without a fault. "dsp:bulk-dump:1:40"
  // gives value 1 for block 40; without the fourth field the block stays unset. The text has no
  // place for a count, so the fault acts every time.
  ResultFault fault{ComponentField(fields[0]), kind,
                    static_cast<uint8_t>(Number(fields[2], 1, 127)), std::nullopt, kAlways};
  if (fields.size() > 3) fault.block = static_cast<uint32_t>(Number(fields[3], 0, 16383));
  return fault;
}

DuplicateFault ParseDuplicate(std::string_view text) {
  // The first field is a reply command, not a component: "0x61:1500:1" repeats reply 0x61 once,
  // 1500 ms later.
  const auto fields = Fields(text, 2, 3);
  return {static_cast<uint8_t>(Number(fields[0], 0, 127)),
          static_cast<platform::Millis>(Number(fields[1], 0, 3'600'000)),
          Times(fields, 2, kAlways)};
}

std::pair<Component, int> ParseComponentValue(std::string_view text) {
  const auto fields = Fields(text, 2, 2);
  return {ComponentField(fields[0]), static_cast<int>(Number(fields[1], 0, 0xFFFF))};
}

}  // namespace orsa::devsim
