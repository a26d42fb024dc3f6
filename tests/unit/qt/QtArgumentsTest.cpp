#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/qt/QtArguments.h"

namespace orsa::qt {
namespace {

struct SplitCase {
  std::vector<std::string> given;
  std::vector<std::string> qt;
  std::vector<std::string> own;
};

class QtArgumentsSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(QtArgumentsSplit, QtGetsItsOptionsAndTheProgramTheRest) {
  const SplitCase& c = GetParam();
  std::vector<const char*> argv{"orsa-updater"};
  for (const std::string& argument : c.given) argv.push_back(argument.c_str());
  const SplitArguments split = SplitQtArguments(static_cast<int>(argv.size()), argv.data());
  std::vector<std::string> qt{"orsa-updater"}, own{"orsa-updater"};
  qt.insert(qt.end(), c.qt.begin(), c.qt.end());
  own.insert(own.end(), c.own.begin(), c.own.end());
  EXPECT_EQ(split.qt, qt);
  EXPECT_EQ(split.own, own);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QtArgumentsSplit,
    ::testing::Values(
        SplitCase{{"-style", "fusion", "--simulate"}, {"-style", "fusion"}, {"--simulate"}},
        SplitCase{{"--device", "2", "-platform", "xcb", "-reverse"},
                  {"-platform", "xcb", "-reverse"},
                  {"--device", "2"}},
        SplitCase{{"-style=fusion", "--platform", "offscreen"},
                  {"-style=fusion", "--platform", "offscreen"},
                  {}},
        // A value that looks like an option is still the value.
        SplitCase{{"-stylesheet", "--simulate"}, {"-stylesheet", "--simulate"}, {}},
        // Unknown options and the arguments after "--" are the program's, for it to refuse.
        SplitCase{{"-styles", "x", "--", "-reverse"}, {}, {"-styles", "x", "--", "-reverse"}},
        SplitCase{
            {"--simulate=1", "--measure-startup"}, {}, {"--simulate=1", "--measure-startup"}}));

}  // namespace
}  // namespace orsa::qt
