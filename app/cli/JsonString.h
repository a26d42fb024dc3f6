#pragma once

#include <string>

namespace orsa::cli {

// The text as a JSON string literal, quotes included.
std::string JsonString(const std::string& utf8);

}  // namespace orsa::cli
