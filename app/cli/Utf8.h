#pragma once
// Texts of the window are wide strings; the terminal takes UTF-8.

#include <string>

namespace orsa::cli {

std::string ToUtf8(const std::wstring& text);
// The text as a JSON string literal, quotes included.
std::string JsonString(const std::string& utf8);

}  // namespace orsa::cli
