#pragma once
// --help laid out to the width of the console it is shown in: each option's description wrapped
// in its column, and the footer's lines wrapped at spaces, a line's continuation lined up with
// the text after its leading number or name.

#include <cstddef>
#include <memory>
#include <string>

namespace CLI {
class Formatter;
}  // namespace CLI

namespace orsa::cli {

// Width used when the output's is not known (not a console).
inline constexpr size_t kDefaultHelpColumns = 80;

// `text` with each of its lines wrapped to `columns`; a line never breaks inside a word.
std::string WrapLines(const std::string& text, size_t columns);

std::shared_ptr<CLI::Formatter> HelpFormatter(size_t columns);

}  // namespace orsa::cli
