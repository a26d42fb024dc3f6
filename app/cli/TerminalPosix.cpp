#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "app/cli/Terminal.h"

namespace orsa::cli {

void PrepareConsole() {
  // A reader that stops reading (head, a closed terminal) makes a write fail instead of ending
  // the program: an update in progress goes on to its end and its status without its output.
  ::signal(SIGPIPE, SIG_IGN);
}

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
