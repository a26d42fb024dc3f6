#pragma once
// The options that Qt itself reads from a program's command line (-style fusion, -platform xcb,
// -reverse and the rest), taken out so that the program's own parser sees only its own. Qt gets
// them back when the application object is made.

#include <string>
#include <vector>

namespace orsa::qt {

struct SplitArguments {
  // The program's name, then Qt's options with their values, in their order.
  std::vector<std::string> qt;
  // The program's name, then everything else, in its order.
  std::vector<std::string> own;
};

SplitArguments SplitQtArguments(int argc, const char* const* argv);

}  // namespace orsa::qt
