#pragma once

#include <string>

namespace orsa::platform::midi {

// MIDI systems report port names in UTF-8; malformed sequences become U+FFFD.
std::wstring WideFromUtf8(const std::string& text);

}  // namespace orsa::platform::midi
