#include <sys/ioctl.h>
#include <unistd.h>

#include "app/cli/Terminal.h"

namespace orsa::cli {

void PrepareConsole() {}

bool IsSystemHelpRequest(std::string_view) {
  return false;
}

bool InputIsTerminal() {
  return ::isatty(STDIN_FILENO) != 0;
}

bool OutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) != 0;
}

size_t OutputColumns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace orsa::cli
