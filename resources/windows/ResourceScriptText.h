#pragma once
// Text as the build's resource-script writers put it into a script compiled with
// #pragma code_page(65001).

#include <string>
#include <string_view>

namespace orsa::resources {

// A resource-script string literal of `text` in UTF-8 (the program's own conversion, compiled into
// the writer), quotes doubled and backslashes escaped, with no prefix.
std::string Quoted(std::wstring_view text);

}  // namespace orsa::resources
