#pragma once
// A program run as a child process, its standard output read line by line as it comes, with a
// runtime directory of its own so that its single-instance lock meets no other test's.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orsa::testing {

class ChildProcess {
 public:
  // With `withStderr`, standard error is read into the same lines. With `sharedRuntimeDir`, the
  // child runs in that runtime directory (which the caller owns) instead of one of its own, so
  // that it meets the single-instance lock of the others run there.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               bool withStderr = false, const std::filesystem::path& sharedRuntimeDir = {});
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads lines until one satisfies `wanted` or the output ends or time runs out.
  std::optional<std::string> ReadUntil(const std::function<bool(const std::string&)>& wanted,
                                       std::chrono::milliseconds limit);
  void Signal(int signal);
  // The exit status, or -1 when the child has not ended within `limit` (it runs on until killed
  // by the destructor).
  int Wait(std::chrono::milliseconds limit);

  // The call stacks of the child's threads, from gdb when it is installed: what a hung child
  // waits for. Empty when the child has ended.
  std::string ThreadStacks() const;

  // Every line read so far.
  const std::vector<std::string>& Lines() const { return lines_; }
  std::string Output() const;

 private:
  bool ReadSome(std::chrono::milliseconds limit);

  pid_t pid_ = -1;
  int out_ = -1;
  std::string partial_;
  std::vector<std::string> lines_;
  size_t consumed_ = 0;
  std::filesystem::path runtimeDir_;
  bool ownsRuntimeDir_ = true;
};

// True when `line` is one well-formed JSON object.
bool IsJsonObject(const std::string& line);
// A line of orsa-updater-cli's JSON report without its timestamp ("ms"), to compare as a whole.
std::string WithoutTimestamp(const std::string& line);

}  // namespace orsa::testing
