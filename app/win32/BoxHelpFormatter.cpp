#include "app/win32/BoxHelpFormatter.h"

namespace orsa::win32 {
namespace {

constexpr char kNameIndent[] = "  ";
constexpr char kDescriptionIndent[] = "      ";

}  // namespace

std::string BoxHelpFormatter::make_option(const CLI::Option* option, bool isPositional) const {
  std::string text =
      kNameIndent + make_option_name(option, isPositional) + make_option_opts(option);
  text += '\n';
  const std::string description = make_option_desc(option);
  if (!description.empty()) text += kDescriptionIndent + description + '\n';
  return text;
}

}  // namespace orsa::win32
