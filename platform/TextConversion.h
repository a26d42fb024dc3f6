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

// A MIDI system's own names, which are bytes that are mostly UTF-8: each byte of an ill-formed
// part is kept as U+DC00 + the byte (a lone surrogate), so that two names that differ stay apart,
// and SystemTextFromWide gives back the very bytes. On text that is UTF-8 both are the same as
// the two above. For display and JSON, Utf8FromWide still makes each kept byte a U+FFFD.
std::wstring WideFromSystemText(std::string_view bytes);
std::string SystemTextFromWide(std::wstring_view wide);

}  // namespace orsa::platform
