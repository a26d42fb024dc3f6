/*
 * Converts a session recording's header and events to lines of tab-separated text and back, one
 * line per call. FormatHeader and FormatEvent escape names so that a tab or control character in
 * them cannot break a line; ParseHeader and ParseEvent split a line with Fields, check the fields
 * they use and throw SessionError with the caller's line number. The keys, kKindNames and the
 * escape rule serve both directions, so changing one alters both what is written and what can be
 * read. No state is kept between calls.
 */
#include "platform/session/SessionFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace orsa::platform::session {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kEscape = '%';
constexpr char kSeparator = '\t';
constexpr char kProgramKey[] = "program=";
constexpr char kModelKey[] = "model=";
constexpr char kBlockKey[] = "block=";
constexpr char kLengthKey[] = "length=";
constexpr char kChecksumKey[] = "checksum=";
constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;
constexpr size_t kChecksumDigits = 8;
// A time of more digits than this could overflow; a recording of centuries is not a recording.
constexpr size_t kMaxTimeDigits = 15;

struct KindName {
  EventKind kind;
  const char* text;
};
// Both directions use this table: KindText looks up the text, ParseEvent the kind. The texts must
// stay distinct, since each search stops at its first match.
constexpr std::array<KindName, 8> kKindNames{{
    {EventKind::kToDevice, "->"},
    {EventKind::kFromDevice, "<-"},
    {EventKind::kPortAppeared, "+"},
    {EventKind::kPortVanished, "-"},
    {EventKind::kPortOpened, "open"},
    {EventKind::kPortClosed, "close"},
    {EventKind::kEnd, "end"},
    {EventKind::kLost, "lost"},
}};

// The unsigned type matters: as signed chars, bytes from 0x80 up, as in UTF-8 names, would be
// negative and count as below 0x20. Here they need no escape.
bool NeedsEscape(unsigned char c) {
  return c == kEscape || c < 0x20 || c == 0x7F;
}

// A tab becomes "%09" and a percent sign "%25", so a name can neither split a field nor be
// mistaken for an escape.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsEscape(byte)) {
      out += kEscape;
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Escaped, but refuses raw control characters and broken escapes rather than letting them
// through; `what` names the field in the error.
std::string Unescaped(std::string_view text, size_t line, const char* what) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte != static_cast<unsigned char>(kEscape)) {
      if (NeedsEscape(byte))
        throw SessionError(line, std::string("a control character in the ") + what);
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: for a "%4" at the very end, i + 2 equals the size and
    // the escape is refused.
    const bool complete = i + 2 < text.size();
    const int high = complete ? HexValue(text[i + 1]) : -1;
    const int low = complete ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0)
      throw SessionError(line,
                         std::string("a \"%\" not followed by two hex digits in the ") + what);
    out += static_cast<char>(high << 4 | low);
    // Skips the two digits, so a decoded percent sign is not read again: "%2541" gives "%41", not
    // "A".
    i += 2;
  }
  return out;
}

// Returns at least one field, an empty one for empty text, which is why the parsers may read
// fields[0] unchecked. Adjacent or trailing tabs give empty fields. The views point into the
// caller's text and last only as long as it does.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = text.find(kSeparator, start);
    fields.push_back(text.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// A decimal number of at most `maxDigits` digits and nothing else.
template <typename T>
bool ParseDecimal(std::string_view text, T& value, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return false;
  // from_chars alone would accept a minus sign for a signed type. It still has to catch overflow:
  // 4294967296 is all digits, yet fails for a 32-bit value.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::vector<uint8_t> ParseHexBytes(std::string_view text, size_t line) {
  // "F0 43 F7": two digits a byte, one space between bytes.
  if (text.empty() || (text.size() + 1) % 3 != 0)
    throw SessionError(line, "the message is not hex bytes separated by single spaces");
  // Each byte but the last takes three characters: "F0 43 F7" has 8, and (8 + 1) / 3 gives 3. A
  // trailing space would make 9, and 10 is not divisible by 3.
  const size_t count = (text.size() + 1) / 3;
  if (count > kMaxMessageBytes)
    throw SessionError(line,
                       "the message is longer than " + std::to_string(kMaxMessageBytes) + " bytes");
  std::vector<uint8_t> bytes;
  bytes.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const int high = HexValue(text[3 * i]);
    const int low = HexValue(text[3 * i + 1]);
    // No separator follows the last byte, so the index is checked first to keep the read inside
    // the text.
    if (high < 0 || low < 0 || (i + 1 < count && text[3 * i + 2] != ' '))
      throw SessionError(line, "the message is not hex bytes separated by single spaces");
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

BlockSummary ParseSummary(std::string_view text, size_t line) {
  // "block=N length=N checksum=XXXXXXXX", in that order.
  const auto bad = [line] {
    return SessionError(line, "the block summary is not \"block=N length=N checksum=XXXXXXXX\"");
  };
  // Only the first two spaces split the text; a further one ends up in the checksum, where the
  // length or digit check refuses it.
  const size_t firstSpace = text.find(' ');
  const size_t secondSpace =
      firstSpace == std::string_view::npos ? firstSpace : text.find(' ', firstSpace + 1);
  if (secondSpace == std::string_view::npos) throw bad();
  const std::string_view block = text.substr(0, firstSpace);
  const std::string_view length = text.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  const std::string_view checksum = text.substr(secondSpace + 1);
  if (!StartsWith(block, kBlockKey) || !StartsWith(length, kLengthKey) ||
      !StartsWith(checksum, kChecksumKey))
    throw bad();
  BlockSummary summary;
  constexpr size_t kMaxUint32Digits = 10;
  // std::size counts the terminating NUL: it gives 7 for "block=", so the number starts at index
  // 6.
  if (!ParseDecimal(block.substr(std::size(kBlockKey) - 1), summary.block, kMaxUint32Digits) ||
      !ParseDecimal(length.substr(std::size(kLengthKey) - 1), summary.length, kMaxUint32Digits))
    throw bad();
  const std::string_view digits = checksum.substr(std::size(kChecksumKey) - 1);
  if (digits.size() != kChecksumDigits) throw bad();
  for (const char c : digits) {
    const int value = HexValue(c);
    if (value < 0) throw bad();
    summary.checksum = summary.checksum << 4 | static_cast<uint32_t>(value);
  }
  if (summary.length == 0 || summary.length > kMaxMessageBytes)
    throw SessionError(line, "the block's length is not 1 to " + std::to_string(kMaxMessageBytes));
  return summary;
}

std::string ChecksumText(uint32_t checksum) {
  char text[kChecksumDigits + 1];
  // Leading zeros are kept because ParseSummary insists on eight digits: 0x1F is written as
  // "0000001F".
  std::snprintf(text, sizeof text, "%08X", checksum);
  return text;
}

}  // namespace

SessionError::SessionError(size_t line, const std::string& what)
    : std::runtime_error(what), line_(line) {}

// This is 32-bit FNV-1a: xor first, then multiply, with the product wrapping modulo 2^32. Changing
// the order or the constants would make checksums in existing recordings stop matching. An empty
// message gives the offset itself, 811C9DC5.
uint32_t MessageChecksum(std::span<const uint8_t> bytes) {
  uint32_t hash = kFnvOffset;
  for (const uint8_t byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

BlockSummary SummarizeBlock(uint32_t block, std::span<const uint8_t> bytes) {
  return {block, static_cast<uint32_t>(bytes.size()), MessageChecksum(bytes)};
}

const char* KindText(EventKind kind) {
  for (const KindName& name : kKindNames)
    if (name.kind == kind) return name.text;
  return "?";
}

std::string HexBytes(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (const uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
  }
  return text;
}

std::string FormatHeader(const SessionHeader& header) {
  std::string line = std::string(kFormatMagic) + kSeparator + std::to_string(kFormatVersion);
  // The key is made a std::string first: adding a char to a char array would move a pointer
  // instead of joining text.
  line += kSeparator + std::string(kProgramKey) + Escaped(header.program);
  if (!header.model.empty()) line += kSeparator + std::string(kModelKey) + Escaped(header.model);
  return line;
}

std::string FormatEvent(const SessionEvent& event) {
  std::string line = std::to_string(event.micros) + kSeparator + KindText(event.kind);
  if (event.kind == EventKind::kEnd) return line;
  if (event.kind == EventKind::kLost) return line + kSeparator + std::to_string(event.lost);
  line += kSeparator + Escaped(event.port);
  if (!event.IsMessage()) return line;
  line += kSeparator;
  if (event.block) {
    line += kBlockKey + std::to_string(event.block->block) + ' ' + kLengthKey +
            std::to_string(event.block->length) + ' ' + kChecksumKey +
            ChecksumText(event.block->checksum);
  } else {
    line += HexBytes(event.bytes);
  }
  return line;
}

SessionHeader ParseHeader(std::string_view text, size_t line) {
  const std::vector<std::string_view> fields = Fields(text);
  if (fields[0] != kFormatMagic)
    throw SessionError(line, "not a session recording (it does not start with \"" +
                                 std::string(kFormatMagic) + "\")");
  int version = 0;
  if (fields.size() < 2 || !ParseDecimal(fields[1], version, 4))
    throw SessionError(line, "the header gives no format version");
  if (version != kFormatVersion)
    throw SessionError(line, "format version " + std::to_string(version) +
                                 " is not one this program reads (it reads " +
                                 std::to_string(kFormatVersion) + ")");
  SessionHeader header;
  // Fields this version does not know are passed over: a later writer may add some.
  for (size_t i = 2; i < fields.size(); ++i) {
    // These fields may come in either order, and a repeated key overwrites the earlier value.
    if (StartsWith(fields[i], kProgramKey))
      header.program = Unescaped(fields[i].substr(std::size(kProgramKey) - 1), line, "header");
    else if (StartsWith(fields[i], kModelKey))
      header.model = Unescaped(fields[i].substr(std::size(kModelKey) - 1), line, "header");
  }
  return header;
}

SessionEvent ParseEvent(std::string_view text, size_t line) {
  const std::vector<std::string_view> fields = Fields(text);
  SessionEvent event;
  event.line = line;
  if (!ParseDecimal(fields[0], event.micros, kMaxTimeDigits))
    throw SessionError(line, "the line does not start with a time in microseconds");
  if (fields.size() < 2) throw SessionError(line, "the line gives no event");
  const auto* name = std::find_if(kKindNames.begin(), kKindNames.end(),
                                  [&](const KindName& kind) { return fields[1] == kind.text; });
  // The unknown text comes straight from the line, so the message quotes at most 16 characters of
  // it, escaped.
  if (name == kKindNames.end())
    throw SessionError(line, "\"" + Escaped(fields[1].substr(0, 16)) + "\" is not an event");
  event.kind = name->kind;

  // The count must match exactly: time and kind for an end, a third field for port events and
  // losses, a fourth for a message's content. A stray tab at the end of a line adds an empty field
  // and fails here.
  const size_t expected = event.kind == EventKind::kEnd ? 2 : event.IsMessage() ? 4 : 3;
  if (fields.size() != expected)
    throw SessionError(line, std::string("a \"") + name->text + "\" line has " +
                                 std::to_string(expected) + " fields, this one " +
                                 std::to_string(fields.size()));
  if (event.kind == EventKind::kEnd) return event;
  if (event.kind == EventKind::kLost) {
    if (!ParseDecimal(fields[2], event.lost, kMaxTimeDigits) || event.lost == 0)
      throw SessionError(line, "a \"lost\" line gives no count of events");
    return event;
  }
  if (fields[2].empty()) throw SessionError(line, "the port has no name");
  event.port = Unescaped(fields[2], line, "port name");
  if (!event.IsMessage()) return event;
  // The prefix alone tells the two forms apart: hex bytes cannot start with "block=", as "l" is
  // not a hex digit.
  if (StartsWith(fields[3], kBlockKey))
    event.block = ParseSummary(fields[3], line);
  else
    event.bytes = ParseHexBytes(fields[3], line);
  return event;
}

}  // namespace orsa::platform::session
