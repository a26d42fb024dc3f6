#include "platform/TextConversion.h"

#include <cstdint>
#include <type_traits>

namespace orsa::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kPastSurrogates = 0xE000;
// Where the bytes of system text that is not UTF-8 are kept: lone low surrogates, which no UTF-8
// text decodes to.
constexpr char32_t kEscapedBytes = 0xDC00;
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

constexpr uint8_t kContinuationLow = 0x80;
constexpr uint8_t kContinuationHigh = 0xBF;

bool IsSurrogate(char32_t code) {
  return code >= kHighSurrogates && code < kPastSurrogates;
}

// A lead byte's sequence: how many continuation bytes follow, and the range the first of them
// must lie in. The narrowed ranges shut out overlong forms, surrogates and code points past
// U+10FFFF, so every sequence that completes is a scalar value.
struct Sequence {
  int continuations;
  uint8_t low;
  uint8_t high;
};

Sequence SequenceOf(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1, kContinuationLow, kContinuationHigh};
  if (lead == 0xE0) return {2, 0xA0, kContinuationHigh};
  if (lead == 0xED) return {2, kContinuationLow, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {2, kContinuationLow, kContinuationHigh};
  if (lead == 0xF0) return {3, 0x90, kContinuationHigh};
  if (lead >= 0xF1 && lead <= 0xF3) return {3, kContinuationLow, kContinuationHigh};
  if (lead == 0xF4) return {3, kContinuationLow, 0x8F};
  return {0, 0, 0};
}

void AppendWide(std::wstring& out, char32_t code) {
  if (kWideIsUtf16 && code >= kFirstSupplementary) {
    code -= kFirstSupplementary;
    out.push_back(static_cast<wchar_t>(kHighSurrogates + (code >> 10)));
    out.push_back(static_cast<wchar_t>(kLowSurrogates + (code & 0x3FF)));
    return;
  }
  out.push_back(static_cast<wchar_t>(code));
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < kFirstSupplementary) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// `escapeBytes`: each byte of an ill-formed part becomes U+DC00 + the byte, else one U+FFFD for
// the part.
std::wstring WideFrom(std::string_view utf8, bool escapeBytes) {
  std::wstring out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const size_t start = i;
    const auto lead = static_cast<uint8_t>(utf8[i++]);
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      continue;
    }
    const Sequence sequence = SequenceOf(lead);
    char32_t code = lead & (0x3F >> sequence.continuations);
    int taken = 0;
    // A byte that does not fit ends the ill-formed part before it and is read again as a lead.
    for (; taken < sequence.continuations && i < utf8.size(); ++taken, ++i) {
      const auto next = static_cast<uint8_t>(utf8[i]);
      const uint8_t low = taken == 0 ? sequence.low : kContinuationLow;
      const uint8_t high = taken == 0 ? sequence.high : kContinuationHigh;
      if (next < low || next > high) break;
      code = (code << 6) | (next & 0x3F);
    }
    const bool complete = sequence.continuations != 0 && taken == sequence.continuations;
    if (complete) {
      AppendWide(out, code);
    } else if (!escapeBytes) {
      AppendWide(out, kReplacement);
    } else {
      for (size_t b = start; b < i; ++b)
        out.push_back(static_cast<wchar_t>(kEscapedBytes + static_cast<uint8_t>(utf8[b])));
    }
  }
  return out;
}

// `escapedBytes`: U+DC80 to U+DCFF alone become their byte, any other lone surrogate its
// three-byte form; else each becomes U+FFFD.
std::string BytesFrom(std::wstring_view wide, bool escapedBytes) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    // Through the unsigned type of the same width: wchar_t is signed on some systems.
    using Unit = std::conditional_t<kWideIsUtf16, uint16_t, uint32_t>;
    char32_t code = static_cast<Unit>(wide[i]);
    if (kWideIsUtf16 && code >= kHighSurrogates && code < kLowSurrogates && i + 1 < wide.size()) {
      const char32_t low = static_cast<Unit>(wide[i + 1]);
      if (low >= kLowSurrogates && low < kPastSurrogates) {
        code = kFirstSupplementary + ((code - kHighSurrogates) << 10) + (low - kLowSurrogates);
        ++i;
      }
    }
    if (escapedBytes && code >= kEscapedBytes + 0x80 && code <= kEscapedBytes + 0xFF) {
      out += static_cast<char>(code - kEscapedBytes);
      continue;
    }
    if (code > kLastCodePoint || (IsSurrogate(code) && !escapedBytes)) code = kReplacement;
    AppendUtf8(out, code);
  }
  return out;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  return WideFrom(utf8, false);
}

std::string Utf8FromWide(std::wstring_view wide) {
  return BytesFrom(wide, false);
}

std::wstring WideFromSystemText(std::string_view bytes) {
  return WideFrom(bytes, true);
}

std::string SystemTextFromWide(std::wstring_view wide) {
  return BytesFrom(wide, true);
}

}  // namespace orsa::platform
