#pragma once
// The call stacks of a running process's threads, from gdb when it is installed: what a hung
// process waits for.

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace orsa::testing {

inline std::string CallStacks(pid_t pid) {
  if (pid <= 0) return {};
  const std::string command = "if command -v gdb >/dev/null; then gdb -p " + std::to_string(pid) +
                              " -batch -nx -ex 'thread apply all bt' </dev/null 2>&1;"
                              " else echo '(gdb is not installed: no call stacks)'; fi";
  FILE* gdb = ::popen(command.c_str(), "r");
  if (gdb == nullptr) return {};
  std::string stacks;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, gdb)) > 0;) stacks.append(buffer, n);
  ::pclose(gdb);
  return stacks;
}

}  // namespace orsa::testing
