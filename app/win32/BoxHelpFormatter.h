#pragma once
// The command line's help laid out for a message box, whose font is proportional: each option on
// a line of its own with its description indented on the next, instead of the terminal's columns
// padded with spaces, which a proportional font leaves ragged.

#include <CLI/CLI.hpp>
#include <string>

namespace orsa::win32 {

class BoxHelpFormatter final : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* option, bool isPositional) const override;
};

}  // namespace orsa::win32
