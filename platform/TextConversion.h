#pragma once
// Text between UTF-8 (MIDI systems, terminals, command lines) and wide strings (the window's
// texts): UTF-16 with surrogate pairs where wchar_t has 16 bits, UTF-32 where it has 32. Malformed
// input becomes U+FFFD, one for each maximal ill-formed subpart, so nothing is dropped or read
// past.

#include <string>
#include <string_view>

namespace orsa::platform {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace orsa::platform
