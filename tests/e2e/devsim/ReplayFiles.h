#pragma once
// Session recordings on disk for the tests that run orsa-devsim --replay, in a folder of the test
// process's own, removed at the end. Programs started meanwhile keep their run logs there too.

#include <filesystem>
#include <string>
#include <vector>

namespace orsa::testing {

class ReplayFiles {
 public:
  ReplayFiles();
  ~ReplayFiles();
  ReplayFiles(const ReplayFiles&) = delete;
  ReplayFiles& operator=(const ReplayFiles&) = delete;

  std::filesystem::path Path(const std::string& name) const { return folder_ / name; }
  // One string per line, without the line breaks.
  std::vector<std::string> Lines(const std::string& name) const;
  std::filesystem::path Write(const std::string& name, const std::vector<std::string>& lines) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace orsa::testing
