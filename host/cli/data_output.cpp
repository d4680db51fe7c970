#include "data_output.h"

#include <unistd.h>

#include "simulator_launch.h"

namespace lumdaq {

FILE* data_stdout() {
  static FILE* data = [] {
    std::fflush(stdout);
    const int fd = dup(STDOUT_FILENO);
    FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
      if (fd >= 0) close(fd);
      return stdout;  // nothing to redirect to: share standard output as before
    }
    dup2(STDERR_FILENO, STDOUT_FILENO);
    return f;
  }();
  return data;
}

void claim_data_stdout() {
  ensure_simulator();
  data_stdout();
}

}  // namespace lumdaq
