#include "platform/midi/rtmidi/PortName.h"

#include <cctype>
#include <cstdint>

namespace orsa::platform::midi {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool AllDigits(const std::string& text, size_t begin, size_t end) {
  if (begin >= end) return false;
  for (size_t i = begin; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Drops a trailing " <client>:<port>" address, which ALSA ports carry after their name.
std::string WithoutAlsaAddress(const std::string& name) {
  const size_t space = name.rfind(' ');
  if (space == std::string::npos) return name;
  const size_t colon = name.find(':', space);
  if (colon == std::string::npos) return name;
  if (!AllDigits(name, space + 1, colon) || !AllDigits(name, colon + 1, name.size())) return name;
  return name.substr(0, space);
}

// Everything after the first ':' (client names come first in both APIs).
std::string AfterClient(const std::string& name) {
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

}  // namespace

std::wstring DevicePortName(PortNaming naming, const std::string& rtMidiName) {
  const std::string base =
      naming == PortNaming::kAlsa ? WithoutAlsaAddress(rtMidiName) : rtMidiName;
  return WideFromUtf8(AfterClient(base));
}

std::wstring WideFromUtf8(const std::string& text) {
  std::wstring out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    }
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    if constexpr (sizeof(wchar_t) == 2) {
      if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        i += length;
        continue;
      }
    }
    out.push_back(static_cast<wchar_t>(code));
    i += length;
  }
  return out;
}

}  // namespace orsa::platform::midi
