#include "app/cli/TerminalText.h"

#include <cstdint>
#include <type_traits>

#include "platform/TextConversion.h"

namespace orsa::cli {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kEscapedBytes = 0xDC00;

void AppendEscaped(std::string& out, uint8_t byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

bool IsControl(char32_t code) {
  return code < kFirstPrintable || (code >= kDelete && code <= kLastC1);
}

}  // namespace

std::string TerminalText(std::string_view bytes) {
  return TerminalText(platform::WideFromSystemText(bytes));
}

std::string TerminalText(std::wstring_view name) {
  std::string out;
  out.reserve(name.size());
  size_t plain = 0;  // where the run of characters that stay as they are began
  const auto flush = [&](size_t end) {
    out += platform::SystemTextFromWide(name.substr(plain, end - plain));
  };
  for (size_t i = 0; i < name.size(); ++i) {
    // Through the unsigned type of the same width: wchar_t is signed on some systems.
    using Unit = std::conditional_t<sizeof(wchar_t) == 2, uint16_t, uint32_t>;
    const char32_t code = static_cast<Unit>(name[i]);
    const bool keptByte = code >= kEscapedBytes + 0x80 && code <= kEscapedBytes + 0xFF;
    if (!keptByte && !IsControl(code)) continue;
    flush(i);
    plain = i + 1;
    // A C1 control is two bytes in UTF-8; its code is the one a reader looks up.
    AppendEscaped(out, static_cast<uint8_t>(keptByte ? code - kEscapedBytes : code));
  }
  flush(name.size());
  return out;
}

}  // namespace orsa::cli
