#include "tests/e2e/devsim/ReplayFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace orsa::testing {

ReplayFiles::ReplayFiles() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orsa-replay-XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
}

ReplayFiles::~ReplayFiles() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> ReplayFiles::Lines(const std::string& name) const {
  std::ifstream in(Path(name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::filesystem::path ReplayFiles::Write(const std::string& name,
                                         const std::vector<std::string>& lines) const {
  std::ofstream out(Path(name));
  for (const std::string& line : lines) out << line << '\n';
  return Path(name);
}

}  // namespace orsa::testing
