// The process around the program: signals, its own name, standard output.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/files.h"
#include "platform/posix/error_mapping.h"

namespace platform {

void PrepareProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // A file opened later would get the lowest free descriptor: a closed
  // standard output would make a target of it, and the lines written to
  // standard output would land in that file. What goes to a closed
  // descriptor is lost, as a failed write to it is.
  for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(standard, F_GETFD) == -1 && errno == EBADF) {
      const int nowhere = ::open("/dev/null", O_RDWR);
      if (nowhere >= 0 && nowhere != standard) ::close(nowhere);
    }
  }
}

std::string OwnProgramName() {
  char path[PATH_MAX + 1];
  const ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) return "corvane";
  const std::string full(path, static_cast<std::size_t>(length));
  return full.substr(full.rfind('/') + 1);
}

namespace {

int WriteAllTo(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t result = ::write(descriptor, bytes.data(), bytes.size());
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) return posix::MapErrno(errno, "");
    if (result == 0) return ErrorDiskFull;
    bytes.remove_prefix(static_cast<std::size_t>(result));
  }
  return 0;
}

}  // namespace

bool StandardOutputIsCharacterDevice() {
  struct stat status {};
  return ::fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

int WriteStandardOutput(std::string_view bytes) { return WriteAllTo(STDOUT_FILENO, bytes); }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int WriteStandardError(std::string_view bytes) { return WriteAllTo(STDERR_FILENO, bytes); }

bool AloneOnConsole() { return false; }

void WaitForEnter() {
  char byte = 0;
  while (::read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
  }
}

std::optional<std::string> EnvironmentText(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

char ListSeparator() { return ':'; }

}  // namespace platform
