#include <unistd.h>

#include "app/cli/Terminal.h"

namespace orsa::cli {

void PrepareConsole() {}

bool InputIsTerminal() {
  return ::isatty(STDIN_FILENO) != 0;
}

bool OutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) != 0;
}

}  // namespace orsa::cli
