#include "app/qt/QtArguments.h"

#include <algorithm>
#include <string_view>

namespace orsa::qt {
namespace {

// QGuiApplication's and QApplication's options that take a value (as the next argument, or after
// '=').
constexpr std::string_view kWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",      "qwindowgeometry",
    "geometry", "qwindowtitle",       "title",         "qwindowicon", "icon",
    "style",    "stylesheet",         "session",       "display",     "qmljsdebugger",
    "name",     "widgetcount"};
// Those that stand alone.
constexpr std::string_view kFlags[] = {"reverse", "nograb", "dograb", "sync", "testability"};

// The option's name without its one or two dashes and without "=value"; empty when the argument
// is no option of this form.
std::string_view OptionName(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-') return {};
  argument.remove_prefix(argument[1] == '-' ? 2 : 1);
  return argument.substr(0, argument.find('='));
}

template <size_t N>
bool Contains(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

SplitArguments SplitQtArguments(int argc, const char* const* argv) {
  SplitArguments split;
  if (argc < 1) return split;
  split.qt.emplace_back(argv[0]);
  split.own.emplace_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // After "--" everything is the program's.
    if (argument == "--") {
      for (; i < argc; ++i) split.own.emplace_back(argv[i]);
      break;
    }
    const std::string_view name = OptionName(argument);
    if (Contains(kFlags, name) && argument.find('=') == std::string_view::npos) {
      split.qt.emplace_back(argument);
    } else if (Contains(kWithValue, name)) {
      split.qt.emplace_back(argument);
      if (argument.find('=') == std::string_view::npos && i + 1 < argc)
        split.qt.emplace_back(argv[++i]);
    } else {
      split.own.emplace_back(argument);
    }
  }
  return split;
}

}  // namespace orsa::qt
