#pragma once
// Text from elsewhere (port names, the MIDI system's messages, paths) made safe for a terminal:
// a control character would move the cursor, rewrite the screen or the window's title, or forge a
// line of its own. Each control character (C0, DEL, C1) and each byte that is not UTF-8 is
// written as \xNN instead; everything else stays as it is.

#include <string>
#include <string_view>

namespace orsa::cli {

std::string TerminalText(std::string_view bytes);
// A name as the MIDI system gave it (see platform::SystemTextFromWide), its bytes shown as they
// are where they are not UTF-8.
std::string TerminalText(std::wstring_view name);

}  // namespace orsa::cli
