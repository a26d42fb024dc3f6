#include "app/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

namespace orsa {

void EndProcessLeavingWorker(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace orsa
