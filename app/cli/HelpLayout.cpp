#include "app/cli/HelpLayout.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>

namespace orsa::cli {
namespace {

// Columns the options' names take, CLI11's own default.
constexpr size_t kNameColumns = 30;
// Below this much room a description is not wrapped at all.
constexpr size_t kNarrowestText = 20;

// Where a line's continuation starts: under the text after a leading number or name that is set
// off by two spaces or more ("  6    the restarting device ..."), else under the line's start.
size_t HangingIndent(const std::string& line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  const size_t gap = line.find("  ", start);
  if (gap == std::string::npos) return start;
  const size_t text = line.find_first_not_of(' ', gap);
  return text == std::string::npos ? start : text;
}

std::string WrapLine(const std::string& line, size_t columns) {
  if (line.size() <= columns) return line;
  const size_t indent = HangingIndent(line);
  if (indent + kNarrowestText > columns) return line;
  std::string out;
  size_t width = 0;  // columns taken on the output line being filled
  size_t at = 0;
  while (at < line.size()) {
    const size_t wordStart = line.find_first_not_of(' ', at);
    if (wordStart == std::string::npos) break;
    const size_t wordEnd = std::min(line.find(' ', wordStart), line.size());
    const size_t spaces = wordStart - at;
    const size_t length = wordEnd - wordStart;
    if (width > indent && width + spaces + length > columns) {
      out += '\n' + std::string(indent, ' ');
      width = indent;
    } else {
      out.append(spaces, ' ');
      width += spaces;
    }
    out.append(line, wordStart, length);
    width += length;
    at = wordEnd;
  }
  return out;
}

class WrappingFormatter final : public CLI::Formatter {
 public:
  explicit WrappingFormatter(size_t columns) : columns_(columns) { column_width(kNameColumns); }

  std::string make_option_desc(const CLI::Option* option) const override {
    if (columns_ < kNameColumns + kNarrowestText) return option->get_description();
    return WrapLines(option->get_description(), columns_ - kNameColumns);
  }

  std::string make_footer(const CLI::App* app) const override {
    const std::string footer = app->get_footer();
    return footer.empty() ? footer : WrapLines(footer, columns_) + "\n";
  }

 private:
  const size_t columns_;
};

}  // namespace

std::string WrapLines(const std::string& text, size_t columns) {
  std::istringstream lines(text);
  std::string out;
  bool first = true;
  for (std::string line; std::getline(lines, line);) {
    if (!first) out += '\n';
    first = false;
    out += WrapLine(line, columns);
  }
  if (!text.empty() && text.back() == '\n') out += '\n';
  return out;
}

std::shared_ptr<CLI::Formatter> HelpFormatter(size_t columns) {
  return std::make_shared<WrappingFormatter>(columns);
}

}  // namespace orsa::cli
