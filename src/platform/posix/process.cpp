// The process around the program: signals, its own name, standard output.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/platform.h"

namespace platform {

void PrepareProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

std::string OwnProgramName() {
  char path[PATH_MAX + 1];
  const ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) return "corvane";
  const std::string full(path, static_cast<std::size_t>(length));
  return full.substr(full.rfind('/') + 1);
}

bool StandardOutputIsCharacterDevice() {
  struct stat status {};
  return ::fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

void WriteStandardOutput(std::string_view bytes) {
  // A reader that went away or a full device loses the text, never the
  // conversion: write failures on standard output are not reported.
  while (!bytes.empty()) {
    const ssize_t result = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(result));
  }
}

}  // namespace platform
