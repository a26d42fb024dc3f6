#pragma once
// Text as the build's resource-script writers put it into a script compiled with
// #pragma code_page(65001).

#include <string>

namespace orsa::resources {

// `text` in UTF-8: the program's own conversion, compiled into the writer.
std::string Utf8(const wchar_t* text);
// A resource-script string literal of UTF-8 `text`, quotes doubled and backslashes escaped, with
// no prefix.
std::string Quoted(const std::string& text);

}  // namespace orsa::resources
